// A reserved prefix.
kind#x
