// Two `#` in a row.
## x
