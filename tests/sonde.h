#pragma once
// What tests and benchmarks read of the program's insides that the program
// itself never asks for: the one friend the product's classes name, so that
// none of it stands in their public headers. Templates, so that a test
// program includes only the headers of the classes it probes.

#include <functional>
#include <string>
#include <vector>

struct SondeTests
{
    // The background decoder (image/prechargement.h).
    template<class D>
    static bool AttendsInactif(D &decodeur, int delaiMs = -1)
    {
        return decodeur.AttendsInactif(delaiMs);
    }
    template<class D>
    static int NombreTenus(const D &decodeur)
    {
        return decodeur.NombreTenus();
    }
    template<class D>
    static std::vector<std::string> FileDAttente(const D &decodeur)
    {
        return decodeur.FileDAttente();
    }
    template<class D>
    static void DefinisDebutDeDecodage(D &decodeur, std::function<void(const std::string &)> rappel)
    {
        decodeur.DefinisDebutDeDecodage(std::move(rappel));
    }

    // The full-screen show (ui/presentation.h): what it draws, and where.
    template<class P>
    static const auto &Message(const P &p) { return p.message; }
    template<class P>
    static const auto &PoliceTexte(const P &p) { return p.police; }
    template<class P>
    static auto CouleurTexte(const P &p) { return p.couleurTexte; }
    template<class P>
    static auto CouleurFond(const P &p) { return p.couleurFond; }
    template<class P>
    static auto RectImage(const P &p) { return p.rectImage; }
    template<class P>
    static auto RectCommentaire(const P &p) { return p.rectCommentaire; }
    // A comment taller than its place: the first line shown, and whether
    // lines are hidden above or below.
    template<class P>
    static int PremiereLigne(const P &p) { return p.premiereLigne; }
    template<class P>
    static bool SuiteAuDessus(const P &p) { return p.SuiteAuDessus(); }
    template<class P>
    static bool SuiteAuDessous(const P &p) { return p.SuiteAuDessous(); }
};
