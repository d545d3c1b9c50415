'describe: a circle'
