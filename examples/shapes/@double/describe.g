'describe: a number'
