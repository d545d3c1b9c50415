# Stays in memory until it is unlocked.
glock
'resident has locked itself'
