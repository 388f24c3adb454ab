// Compiled by scripts/test-corpus.sh with rustc directly, once per edition,
// so that the macro runs on every invocation.
lexer_corpus::compiler_trees!();
