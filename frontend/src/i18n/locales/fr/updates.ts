export default {
  updates: {
    available: 'Velto {version} est disponible',
    updateNow: 'Mettre à jour',
    later: 'Plus tard',
    downloading: 'Téléchargement…',
    downloadingPercent: 'Téléchargement… {percent} %',
    busy: "Une macro est en cours d'exécution. Arrêtez-la ou attendez sa fin, puis réessayez.",
    installFailed: "L'installation a échoué. Réessayez plus tard.",
  },
}
