'describe: something else'
