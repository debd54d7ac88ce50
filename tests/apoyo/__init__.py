"""What the end-to-end tests, the benchmark and the picture script share."""
