// A program that does nothing: its file carries the version record its
// target was stamped with, for the file-version tests to read.
int main() { return 0; }
