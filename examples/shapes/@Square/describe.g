'describe: a square'
