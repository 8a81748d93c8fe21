// The FTP address forms and the settings key that accepts an unverifiable certificate.
#include "config/certificado_ftp.h"
#include "ftp/clsftp.h"
#include "ftp/destino_ftp.h"
#include "support/entorno.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
DestinoFTP leer(const QString& direccion) {
    DestinoFTP d;
    QString error;
    EXPECT_TRUE(DestinoFTP::interpretar(direccion, d, &error)) << error.toStdString();
    return d;
}

QString error(const QString& direccion) {
    DestinoFTP d;
    QString e;
    EXPECT_FALSE(DestinoFTP::interpretar(direccion, d, &e)) << direccion.toStdString();
    return e;
}
} // namespace

TEST(DestinoFTP, FormasDeLaDireccion) {
    // bare host: FTP on 21, TLS when the server offers it
    DestinoFTP d = leer(u"  ftp.tienda.com "_s);
    EXPECT_EQ(d.protocolo, DestinoFTP::Protocolo::FTP);
    EXPECT_EQ(d.tls, DestinoFTP::TLS::Si_Se_Ofrece);
    EXPECT_EQ(d.host, u"ftp.tienda.com"_s);
    EXPECT_EQ(d.puerto, 21);
    EXPECT_TRUE(d.carpeta.isEmpty());

    d = leer(u"127.0.0.1:2121"_s);
    EXPECT_EQ(d.puerto, 2121);
    EXPECT_EQ(d.tls, DestinoFTP::TLS::Si_Se_Ofrece);

    d = leer(u"FTP://ftp.tienda.com/www/mis fotos/"_s);
    EXPECT_EQ(d.tls, DestinoFTP::TLS::Si_Se_Ofrece);
    EXPECT_EQ(d.carpeta, u"/www/mis fotos"_s);

    d = leer(u"ftps://ftp.tienda.com"_s);
    EXPECT_EQ(d.protocolo, DestinoFTP::Protocolo::FTPS);
    EXPECT_EQ(d.tls, DestinoFTP::TLS::Implicito);
    EXPECT_EQ(d.puerto, 990);

    d = leer(u"ftpes://ftp.tienda.com:2100"_s);
    EXPECT_EQ(d.protocolo, DestinoFTP::Protocolo::FTP);
    EXPECT_EQ(d.tls, DestinoFTP::TLS::Exigido);
    EXPECT_EQ(d.puerto, 2100);

    d = leer(u"sftp://[::1]:2222"_s);
    EXPECT_EQ(d.protocolo, DestinoFTP::Protocolo::SFTP);
    EXPECT_EQ(d.host, u"::1"_s);
    EXPECT_EQ(d.puerto, 2222);
    EXPECT_EQ(d.nombre(), u"[::1]:2222"_s);
    EXPECT_EQ(leer(u"sftp://tienda.com"_s).puerto, 22);

    // what is refused, with a message that names the address
    EXPECT_TRUE(error(u""_s).contains(u"vacía"_s));
    EXPECT_TRUE(error(u"http://tienda.com"_s).contains(u"http"_s));
    EXPECT_TRUE(error(u"ftp://ana:secreto@tienda.com"_s).contains(u"usuario"_s));
    // a password typed into the address is never repeated
    for (const QString& escrita :
         {u"ftp://ana:secreto@tienda.com/img"_s, u"ana:secreto@tienda.com"_s,
          u"ftp://ana:se@cr:eto@tienda.com"_s, u"ftp://ana:secreto@[::1"_s}) {
        SCOPED_TRACE(escrita.toStdString());
        EXPECT_FALSE(error(escrita).contains(u"secreto"_s)) << error(escrita).toStdString();
        EXPECT_FALSE(error(escrita).contains(u"eto"_s)) << error(escrita).toStdString();
        EXPECT_FALSE(DestinoFTP::sinContrasena(escrita).contains(u"eto"_s));
    }
    EXPECT_EQ(DestinoFTP::sinContrasena(u"ftp://ana:secreto@tienda.com/a@b"_s),
              u"ftp://ana:***@tienda.com/a@b"_s);
    EXPECT_EQ(DestinoFTP::sinContrasena(u"ftp://tienda.com:21/a:b@c"_s),
              u"ftp://tienda.com:21/a:b@c"_s)
        << "a path is not a password";
    EXPECT_EQ(DestinoFTP::sinContrasena(u"ana@tienda.com:21"_s), u"ana@tienda.com:21"_s);
    EXPECT_TRUE(error(u"tienda.com:99999"_s).contains(u"tienda.com:99999"_s));
    EXPECT_TRUE(error(u"ftp://"_s).contains(u"servidor"_s));
}

TEST(DestinoFTP, UrlDeUnaRuta) {
    // FTP paths are absolute through an encoded slash; names are percent-encoded
    const DestinoFTP ftp = leer(u"127.0.0.1:2121"_s);
    EXPECT_EQ(ftp.url(u"/"_s), u"ftp://127.0.0.1:2121/%2F"_s);
    EXPECT_EQ(ftp.url(QString()), u"ftp://127.0.0.1:2121/"_s) << "the login folder";
    EXPECT_EQ(ftp.url(u"/img/foto con ñ#1.jpg"_s),
              u"ftp://127.0.0.1:2121/%2Fimg/foto%20con%20%C3%B1%231.jpg"_s);
    EXPECT_EQ(ftp.url(u"/img/"_s), u"ftp://127.0.0.1:2121/%2Fimg/"_s);
    EXPECT_EQ(leer(u"ftps://h"_s).url(u"/a"_s), u"ftps://h:990/%2Fa"_s);
    // SFTP paths are absolute as they are
    EXPECT_EQ(leer(u"sftp://h:22"_s).url(u"/a b"_s), u"sftp://h:22/a%20b"_s);
}

TEST(CertificadoFTP, ValorDelAjuste) {
    const QByteArray huella(64, 'a');
    CertificadoAceptado c = LeerCertificadoAceptado(u"  ftp.tienda.com   sha256:"_s +
                                                    QString::fromLatin1(huella.toUpper()));
    EXPECT_EQ(c.host, u"ftp.tienda.com"_s);
    EXPECT_EQ(c.huella, huella);
    EXPECT_FALSE(c.soloHost);
    c = LeerCertificadoAceptado(u"h sha256:"_s +
                                QString(32, u'x').replace(u"x"_s, u"AB:"_s).chopped(1));
    EXPECT_EQ(c.huella, QByteArray(32, 'x').replace("x", "ab")) << "colons as openssl prints them";
    // the old bare host, a cut fingerprint, another digest: nothing accepted
    for (const QString& valor : {u"ftp.tienda.com"_s, u"h sha256:abcd"_s,
                                 u"h sha1:"_s + QString(40, u'a'), u"h "_s + QString(64, u'a')}) {
        SCOPED_TRACE(valor.toStdString());
        EXPECT_TRUE(LeerCertificadoAceptado(valor).huella.isEmpty());
    }
    EXPECT_TRUE(LeerCertificadoAceptado(u"ftp.tienda.com"_s).soloHost);
    EXPECT_TRUE(LeerCertificadoAceptado(QString()).host.isEmpty());
    // the line the program suggests reads back as the same certificate
    const QString linea = LineaAceptarCertificado(u"ftp.tienda.com"_s, huella);
    EXPECT_EQ(LeerCertificadoAceptado(linea.section(u'=', 1)).huella, huella);
}
