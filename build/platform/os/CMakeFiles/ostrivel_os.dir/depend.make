# Empty dependencies file for ostrivel_os.
# This may be replaced when dependencies are built.
