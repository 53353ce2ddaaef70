#pragma once
// The errors that file operations raise; their text is shown as it stands by
// the application's error handler.

#include <stdexcept>
#include <string>

class ErreurFichier : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "Unable to create file "<path>""
ErreurFichier ErreurCreation(const std::string &chemin);
// "Unable to open file "<path>""
ErreurFichier ErreurOuverture(const std::string &chemin);
// "Stream write error"
ErreurFichier ErreurEcriture();
