// A windowed program that carries the launcher's resources and does nothing: the tests read
// its version record and manifest back.
int main() {
  return 0;
}
