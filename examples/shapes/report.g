# Sees its own local function, and the functions of the folder "private" beside it.
disp(title)
secret

function title
'a local function of report.g'
