# Empty dependencies file for service_unit_test.
# This may be replaced when dependencies are built.
