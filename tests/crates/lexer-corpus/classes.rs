// Compiled once by scripts/test-corpus.sh: the identifier classes do not
// depend on the edition.
lexer_corpus::char_classes!();
