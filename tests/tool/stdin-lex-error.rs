// An unterminated string literal cannot be lexed.
const X: &str = "never closed;
