file(REMOVE_RECURSE
  "libostrivel_os.a"
)
