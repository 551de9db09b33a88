export default {
  userErrors: {
    brokenLink: {
      message: "Un lien de la macro est cassé : il relie une étape qui n'existe plus.",
      hint: 'Rouvrez la macro : Velto retire automatiquement ce type de lien orphelin.',
    },
    invalidGraph: {
      message: "La macro n'est pas valide et ne peut pas être lancé.",
      hint: 'Vérifiez que toutes les étapes sont bien reliées au bloc Début.',
    },
    inputBlocked: {
      message: 'Linux a bloqué la simulation de la souris ou du clavier.',
      hint: 'Un logiciel de sécurité ou un anti-triche de jeu peut bloquer ces actions, tout comme une application lancée en administrateur. Fermez ce logiciel ou lancez Velto en administrateur.',
    },
    noTargetMacro: {
      message: "Aucune macro n'est sélectionnée dans cette action.",
      hint: "Ouvrez l'action « Macro » et choisissez la macro à lancer.",
    },
    macroLoop: {
      message: "Cette macro s'appelle elle-même, directement ou par un détour.",
      hint: "Retirez l'appel qui crée la boucle entre les macros.",
    },
    macroUnavailable: {
      message: 'La macro appelée est introuvable.',
      hint: "Elle a peut-être été supprimée. Choisissez une autre macro dans l'action.",
    },
    missingImage: {
      message: "Aucune image n'est choisie pour cette action.",
      hint: "Ouvrez l'action et sélectionnez ou capturez l'image à rechercher.",
    },
    unsupportedAction: {
      message: "Cette action n'est plus prise en charge.",
      hint: 'Supprimez-la et recréez-la avec une action actuelle.',
    },
    missingParameter: {
      message: 'Il manque un réglage dans cette action.',
      hint: "Ouvrez l'action et renseignez les champs vides.",
    },
    shortcutTaken: {
      message: 'Ce raccourci est déjà utilisé.',
      hint: 'Choisissez une autre combinaison de touches.',
    },
    shortcutInvalid: {
      message: "Cette combinaison de touches n'est pas valide.",
      hint: 'Utilisez au moins une touche Ctrl, Alt ou Maj avec une autre touche.',
    },
    imageNotFound: {
      message: "L'image recherchée n'a pas été trouvée à l'écran.",
      hint: "Vérifiez qu'elle est bien visible, ou élargissez la zone de recherche.",
    },
    windowNotFound: {
      message: 'La fenêtre demandée est introuvable.',
      hint: "Vérifiez que l'application est ouverte avant de lancer la macro.",
    },
    accessDenied: {
      message: "Linux a refusé l'accès.",
      hint: 'Essayez de lancer Velto en administrateur, ou choisissez un autre emplacement.',
    },
    timeout: {
      message: "L'opération a pris trop de temps.",
      hint: "Réessayez, ou augmentez le délai d'attente de l'étape.",
    },
    fileNotFound: {
      message: 'Un fichier ou un dossier est introuvable.',
      hint: "Vérifiez qu'il n'a pas été déplacé ou supprimé.",
    },
    database: {
      message: "Velto n'arrive pas à accéder à ses données.",
      hint: 'Redémarrez Velto. Si le problème continue, contactez le support.',
    },
    generic: {
      message: 'Une erreur inattendue est survenue.',
      hint: 'Réessayez. Si le problème continue, redémarrez Velto.',
    },
    byCategory: {
      element_not_found: {
        message: 'Un élément nécessaire est introuvable.',
        hint: "Vérifiez que la fenêtre, l'image ou le fichier concerné est bien présent.",
      },
      timeout: {
        message: "L'opération a pris trop de temps.",
        hint: 'Réessayez dans un instant.',
      },
      permission_denied: {
        message: 'Linux a refusé cette action.',
        hint: 'Essayez de lancer Velto en administrateur.',
      },
      invalid_parameters: {
        message: "Cette action n'est pas correctement configurée.",
        hint: "Ouvrez l'étape concernée et complétez ses paramètres.",
      },
      system_error: {
        message: "Le système n'a pas pu exécuter cette action.",
        hint: 'Réessayez. Si le problème continue, redémarrez Velto.',
      },
      cancelled: {
        message: "L'exécution a été arrêtée.",
        hint: '',
      },
      panic: {
        message: 'Velto a rencontré un problème interne.',
        hint: 'Redémarrez Velto si quelque chose ne répond plus. Les détails sont dans le journal.',
      },
      unknown: {
        message: 'Une erreur inattendue est survenue.',
        hint: 'Réessayez. Si le problème continue, redémarrez Velto.',
      },
    },
  },
}
