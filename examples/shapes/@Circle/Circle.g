# The constructor.
object('Circle')
