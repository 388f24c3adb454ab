// A reserved prefix before a lifetime.
'b#c
