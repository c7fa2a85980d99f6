# Empty dependencies file for ostrivel_common_requests.
# This may be replaced when dependencies are built.
