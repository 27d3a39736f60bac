/*
 * Creates both application objects, which live until RunBrenwick returns the exit code.
 */
#include "platform/ui/Application.h"
#include "shell/Brenwick.h"

int main(int argc, char* argv[])
{
    TQtApplication qtApplication(argc, argv);
    TApplication application;
    return RunBrenwick();
}
