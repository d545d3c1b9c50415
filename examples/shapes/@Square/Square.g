# The constructor.
object('Square')
