# Empty dependencies file for ostrivel_common.
# This may be replaced when dependencies are built.
