// Raw calls belong here.
int Oeffne(const char* name) { return ::open(name, O_RDONLY) + std::rename(name, "x"); }
