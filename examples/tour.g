# A tour of the dispatcher. Run it from this folder: bvg-host tour.g
# A text on a line of its own is printed, so the headings below appear in the output.

'== The first folder of the path wins'
gantropath('first:second')
greet
gantropath('second:first')
greet

''
'== which lists what a name could mean, best first'
which('greet', '-all')

''
'== A file sees its local functions, and the private functions of its folder'
gantropath('shapes')
report

''
'== The classes of the arguments choose a method'
# An object beats a number wherever it stands. A text has no method, so the plain function runs.
describe(Circle)
describe(1)
describe(1, Square)
describe('text')

''
'== The functions of the folder +units are called units.NAME, until they are imported'
units.inch
import units.*
plus(inch, inch)

''
'== A file shadows a builtin, with a warning; builtin() still reaches it'
gantropath('override:shapes')
plus(1, 2)
builtin('plus', 1, 2)
which('plus', '-all')

''
'== clear unloads every file that is not locked'
resident
clear
'loaded after clear:'
inmem
gunlock('resident')
clear('resident')
'loaded after gunlock and clear:'
inmem('-isloaded', 'resident')
