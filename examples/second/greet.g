'hello from second'
