# Empty dependencies file for common_exports_test.
# This may be replaced when dependencies are built.
