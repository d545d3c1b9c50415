'plus from the folder override'
