// Sits in a folder raeume.txt does not list, which the check reports.
int Werkzeug() { return 0; }
