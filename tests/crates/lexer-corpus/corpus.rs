// Compiled by scripts/test-corpus.sh with rustc directly, so that the macros
// run on every invocation.
lexer_corpus::compiler_trees!();
lexer_corpus::char_classes!();
