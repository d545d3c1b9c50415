giskeÇd()
gislocked('secret')
'inner'
ï»¿gislocked()
builtin()