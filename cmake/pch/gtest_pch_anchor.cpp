// Owner of the test framework's precompiled header: every test program reuses
// the header compiled for this one instead of parsing GoogleTest again.
int main() { return 0; }
