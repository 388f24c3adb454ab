// What 2024 keeps: `#` apart from a string, raw strings, C strings.
# "s" # # r#"t"# c"x" cr#"y"# 'r#a r#a #[a] #!b
