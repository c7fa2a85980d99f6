# Empty compiler generated dependencies file for ostrivel_service.
# This may be replaced when dependencies are built.
