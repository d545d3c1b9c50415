'hello from first'
