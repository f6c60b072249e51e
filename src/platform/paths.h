#pragma once

#include <QString>

// The user's documents folder and the places of this system under it. Tests point the
// documents folder elsewhere with setDocumentsDirForTesting, never at the real one.
namespace paths {

QString documentsDir();
void setDocumentsDirForTesting(const QString& dir);  // empty: back to the real folder

// documents/orvane-retail, created (with parents) when missing.
QString appDir();
QString databaseFile();  // appDir/velka_pos-retail.db
QString providerFile();  // appDir/db_provider_config-retail.json
// Written beside the provider file once the first-run set-up has completed.
QString setupMarkerFile();
// The installation's supervisor and maintenance passwords (hashed), beside the provider file.
QString installationPasswordsFile();

// The folder of per-user secrets (the key of the data protection layer).
QString secretsDir();

}  // namespace paths
