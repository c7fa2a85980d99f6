# Empty compiler generated dependencies file for winhost.
# This may be replaced when dependencies are built.
