#pragma once

#include <QString>

// Where the FTP client connects, read from the address the user typed:
//   host, host:port, [v6]:port   plain FTP, upgraded to explicit TLS when the server offers it
//   ftp://host[:port]            the same
//   ftpes://host[:port]          explicit TLS required
//   ftps://host[:port]           implicit TLS (default port 990)
//   sftp://host[:port]           SFTP over SSH (default port 22)
// A path after the host ("ftp://host/www/img", taken as typed) becomes the initial current folder.
struct DestinoFTP {
    enum class Protocolo { FTP, FTPS, SFTP };
    enum class TLS { Si_Se_Ofrece, Exigido, Implicito, No_Aplica };

    Protocolo protocolo = Protocolo::FTP;
    TLS tls = TLS::Si_Se_Ofrece;
    QString host; // without brackets for IPv6
    int puerto = 21;
    QString carpeta; // empty when the address had no path

    // The URL of a path on the server ("/" for the root); the path is percent-encoded. An empty
    // path gives the login folder.
    QString url(const QString& rutaAbsoluta) const;
    // "host:port", with brackets for IPv6, for messages.
    QString nombre() const;

    // The address as it may be shown or logged: a password typed into it ("ftp://ana:secreta@host")
    // becomes "***".
    static QString sinContrasena(const QString& direccion);

    // Reads an address; on failure returns false with a message (which never repeats a password
    // typed into the address).
    static bool interpretar(const QString& direccion, DestinoFTP& destino, QString* error);
};
