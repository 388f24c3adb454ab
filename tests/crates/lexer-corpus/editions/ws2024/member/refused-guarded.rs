// A guarded string.
#"s"#
