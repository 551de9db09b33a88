// Holds the tests' precompiled headers; every test executable reuses them.
int main() { return 0; }
