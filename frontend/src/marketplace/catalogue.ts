// The marketplace's built-in sample catalogue. Nothing is fetched: every
// picture is one of the page's own assets.
import type { MarketplaceCategory, MarketplaceCreator, MarketplaceItem, MarketplaceReview } from './types'

const pictures = import.meta.glob<string>('../assets/marketplace/*.png', {
  eager: true,
  import: 'default',
  query: '?url',
})

function picture(name: string): string {
  return pictures[`../assets/marketplace/${name}.png`] ?? ''
}

const SHOTS_PER_CATEGORY = 3

/** `count` screenshots of the category's set, starting at a per-item offset so neighbours differ. */
function screenshots(category: MarketplaceCategory, count: number, offset: number): string[] {
  return Array.from({ length: count }, (_, i) => picture(`${category}-${((offset + i) % SHOTS_PER_CATEGORY) + 1}`))
}

export const CREATORS: MarketplaceCreator[] = [
  {
    id: 'creator-1',
    name: 'Atelier Clic',
    avatarUrl: picture('avatar-1'),
    bio: 'Petit atelier qui transforme les corvées du web et des formulaires en macros fiables.',
    totalPublications: 4,
    averageRating: 4.6,
    joinedAt: '2023-02-14',
  },
  {
    id: 'creator-2',
    name: 'Studio Lumen',
    avatarUrl: picture('avatar-2'),
    bio: 'Des modèles soignés pour personnaliser son bureau et publier plus vite.',
    totalPublications: 3,
    averageRating: 4.8,
    joinedAt: '2023-05-02',
  },
  {
    id: 'creator-3',
    name: 'Octave Lab',
    avatarUrl: picture('avatar-3'),
    bio: 'Passionnés de rangement, nous automatisons fichiers, dossiers et maintenance.',
    totalPublications: 3,
    averageRating: 4.3,
    joinedAt: '2022-11-20',
  },
  {
    id: 'creator-4',
    name: 'Pixel Nomade',
    avatarUrl: picture('avatar-4'),
    bio: 'Joueur et streamer, je partage les macros qui me font gagner du temps en partie.',
    totalPublications: 3,
    averageRating: 4.5,
    joinedAt: '2024-01-09',
  },
  {
    id: 'creator-5',
    name: 'Bureau Zen',
    avatarUrl: picture('avatar-5'),
    bio: 'Des outils de bureautique simples pour des semaines de travail plus sereines.',
    totalPublications: 2,
    averageRating: 4.9,
    joinedAt: '2023-08-30',
  },
]

const creatorName = (id: string) => CREATORS.find((c) => c.id === id)?.name ?? ''

type ItemSource = Omit<MarketplaceItem, 'authorName' | 'currency' | 'screenshots'> & { shots: number }

const SOURCES: ItemSource[] = [
  {
    id: 'item-1', type: 'macro', title: 'Auto-clic farming',
    description: 'Répète vos clics de récolte à intervalle régulier pendant que vous faites autre chose.',
    authorId: 'creator-4', price: 0, category: 'gaming', tags: ['clic', 'farming', 'jeu', 'répétitif'],
    downloadCount: 15420, rating: 4.4, ratingCount: 312, shots: 2,
    createdAt: '2024-02-10', updatedAt: '2024-11-03', isVerified: true,
  },
  {
    id: 'item-2', type: 'macro', title: "Organisateur de captures d'écran",
    description: "Range vos captures d'écran dans des dossiers datés, dès qu'elles apparaissent.",
    authorId: 'creator-3', price: 0, category: 'files', tags: ['fichiers', 'organisation', 'capture'],
    downloadCount: 8930, rating: 4.6, ratingCount: 201, shots: 1,
    createdAt: '2024-03-22', updatedAt: '2024-09-15', isVerified: true,
  },
  {
    id: 'item-3', type: 'macro', title: 'Remplisseur de formulaire',
    description: 'Remplit les formulaires en ligne répétitifs avec vos informations habituelles. Il suffit de choisir le profil.',
    authorId: 'creator-1', price: 4.99, category: 'web', tags: ['formulaire', 'web', 'productivité'],
    downloadCount: 5210, rating: 4.2, ratingCount: 98, shots: 2,
    createdAt: '2024-01-18', updatedAt: '2024-08-02', isVerified: false,
  },
  {
    id: 'item-4', type: 'template', title: 'Kit de publication réseaux sociaux',
    description: 'Prépare, redimensionne et exporte vos visuels pour chaque réseau en une seule passe.',
    authorId: 'creator-2', price: 9.99, category: 'office', tags: ['réseaux sociaux', 'image', 'export'],
    downloadCount: 3640, rating: 4.9, ratingCount: 145, shots: 3,
    createdAt: '2024-04-05', updatedAt: '2024-10-28', isVerified: true,
  },
  {
    id: 'item-5', type: 'macro', title: 'Nettoyeur de fichiers temporaires',
    description: 'Vide les dossiers temporaires et la corbeille en quelques secondes, sans rien oublier.',
    authorId: 'creator-3', price: 0, category: 'system', tags: ['nettoyage', 'système', 'maintenance'],
    downloadCount: 12100, rating: 4.1, ratingCount: 267, shots: 1,
    createdAt: '2023-12-01', updatedAt: '2024-07-19', isVerified: true,
  },
  {
    id: 'item-6', type: 'template', title: 'Rapport hebdomadaire automatisé',
    description: 'Compile vos chiffres de la semaine dans un tableur et met en forme le rapport pour vous.',
    authorId: 'creator-5', price: 6.5, category: 'office', tags: ['rapport', 'excel', 'bureautique'],
    downloadCount: 2870, rating: 4.8, ratingCount: 76, shots: 1,
    createdAt: '2024-05-11', updatedAt: '2024-11-10', isVerified: false,
  },
  {
    id: 'item-7', type: 'macro', title: 'Combo touches de raid',
    description: 'Enchaîne vos combinaisons de touches au bon rythme pendant les raids. Un raccourci lance tout le combo.',
    authorId: 'creator-4', price: 2.99, category: 'gaming', tags: ['clavier', 'combo', 'jeu'],
    downloadCount: 9430, rating: 4.3, ratingCount: 189, shots: 2,
    createdAt: '2024-02-28', updatedAt: '2024-09-30', isVerified: true,
  },
  {
    id: 'item-8', type: 'macro', title: 'Sauvegarde automatique de dossiers',
    description: 'Copie vos dossiers importants vers un disque de sauvegarde à heure fixe.',
    authorId: 'creator-1', price: 0, category: 'files', tags: ['sauvegarde', 'fichiers', 'sécurité'],
    downloadCount: 17650, rating: 4.7, ratingCount: 402, shots: 1,
    createdAt: '2023-10-14', updatedAt: '2024-11-20', isVerified: true,
  },
  {
    id: 'item-9', type: 'template', title: 'Générateur de factures',
    description: 'Crée une facture numérotée à partir de vos lignes de prestation et l\'exporte en PDF.',
    authorId: 'creator-5', price: 12, category: 'office', tags: ['facture', 'pdf', 'bureautique'],
    downloadCount: 4120, rating: 4.9, ratingCount: 133, shots: 2,
    createdAt: '2024-03-02', updatedAt: '2024-10-05', isVerified: true,
  },
  {
    id: 'item-10', type: 'macro', title: "Changeur de fond d'écran quotidien",
    description: "Change votre fond d'écran chaque matin à partir d'un dossier d'images.",
    authorId: 'creator-2', price: 0, category: 'system', tags: ["fond d'écran", 'personnalisation'],
    downloadCount: 6720, rating: 4.0, ratingCount: 154, shots: 1,
    createdAt: '2024-01-25', updatedAt: '2024-06-11', isVerified: false,
  },
  {
    id: 'item-11', type: 'macro', title: 'Assistant de connexion multi-comptes',
    description: 'Passe d\'un compte à l\'autre sur vos sites habituels sans ressaisir vos identifiants.',
    authorId: 'creator-1', price: 3.5, category: 'productivity', tags: ['connexion', 'comptes', 'productivité'],
    downloadCount: 2340, rating: 4.1, ratingCount: 61, shots: 1,
    createdAt: '2024-06-08', updatedAt: '2024-11-01', isVerified: false,
  },
  {
    id: 'item-12', type: 'template', title: 'Tableau de suivi de tâches',
    description: 'Un tableau en colonnes prêt à l\'emploi pour suivre vos tâches de la semaine.',
    authorId: 'creator-5', price: 0, category: 'productivity', tags: ['kanban', 'tâches', 'organisation'],
    downloadCount: 7890, rating: 4.5, ratingCount: 176, shots: 2,
    createdAt: '2024-02-19', updatedAt: '2024-10-22', isVerified: true,
  },
  {
    id: 'item-13', type: 'macro', title: 'Enregistreur de séquence de stream',
    description: 'Lance vos scènes, votre musique et vos alertes dans le bon ordre au début du live.',
    authorId: 'creator-4', price: 5.99, category: 'productivity', tags: ['stream', 'live', 'automatisation'],
    downloadCount: 1980, rating: 4.6, ratingCount: 54, shots: 1,
    createdAt: '2024-07-14', updatedAt: '2024-11-15', isVerified: false,
  },
  {
    id: 'item-14', type: 'macro', title: 'Vérificateur de liens morts',
    description: 'Parcourt une liste de pages et relève les liens qui ne répondent plus.',
    authorId: 'creator-3', price: 0, category: 'web', tags: ['web', 'vérification', 'rapport'],
    downloadCount: 3210, rating: 4.0, ratingCount: 88, shots: 1,
    createdAt: '2024-04-30', updatedAt: '2024-09-08', isVerified: false,
  },
  {
    id: 'item-15', type: 'template', title: "Pack d'icônes de dossiers",
    description: 'Donne à vos dossiers des icônes colorées pour les retrouver d\'un coup d\'œil.',
    authorId: 'creator-2', price: 1.99, category: 'system', tags: ['icônes', 'personnalisation', 'dossiers'],
    downloadCount: 5540, rating: 4.7, ratingCount: 121, shots: 2,
    createdAt: '2024-03-27', updatedAt: '2024-10-19', isVerified: true,
  },
]

export const ITEMS: MarketplaceItem[] = SOURCES.map(({ shots, ...item }, index) => ({
  ...item,
  authorName: creatorName(item.authorId),
  currency: 'EUR',
  screenshots: screenshots(item.category, shots, index),
}))

type ReviewSource = [authorName: string, rating: number, comment: string, createdAt: string]

const REVIEW_SOURCES: Record<number, ReviewSource[]> = {
  1: [
    ['farmeur_du_dimanche', 5, 'Je la laisse tourner pendant mes pauses, elle fait le travail sans broncher.', '2024-03-02'],
    ['lea.joue', 4, 'Très pratique, il faut juste bien régler le délai au départ.', '2024-05-18'],
    ['nox_gaming', 5, 'Simple et efficace, exactement ce que je cherchais.', '2024-09-27'],
  ],
  2: [
    ['ranger_tout', 5, 'Mon dossier de captures est enfin lisible.', '2024-04-11'],
    ['mika_photo', 4, 'Bien pensé, j\'aurais aimé choisir le format des noms.', '2024-08-03'],
  ],
  3: [
    ['compta_express', 4, 'Me fait gagner dix minutes chaque matin.', '2024-02-20'],
    ['sam.web', 4, 'Fonctionne bien sur la plupart des sites que j\'utilise.', '2024-06-14'],
  ],
  4: [
    ['studio_vega', 5, 'Indispensable pour publier sur plusieurs réseaux à la fois.', '2024-05-09'],
    ['claire_com', 5, 'Les exports sont nets et bien nommés.', '2024-07-22'],
    ['bastien.design', 4, 'Très complet, demande un peu de prise en main.', '2024-10-30'],
  ],
  5: [
    ['tech_tranquille', 4, 'Fait de la place rapidement, sans surprise.', '2024-01-15'],
    ['ordi_propre', 4, 'Je la lance chaque vendredi, rien à redire.', '2024-05-02'],
  ],
  6: [
    ['chef_projet_42', 5, 'Le rapport du lundi se fait désormais tout seul.', '2024-06-03'],
    ['nina_bureau', 4, 'Pratique, la mise en forme mérite quelques retouches.', '2024-09-19'],
  ],
  7: [
    ['raid_leader', 5, 'Le rythme des touches est parfait.', '2024-03-21'],
    ['tank_zen', 4, 'Bien, mais à adapter selon les classes.', '2024-08-12'],
  ],
  8: [
    ['prudent_avant_tout', 5, 'Plus jamais de fichiers perdus, je dors mieux.', '2023-11-30'],
    ['marc_it', 5, 'Fiable depuis des mois, aucune sauvegarde manquée.', '2024-04-26'],
    ['julie.archive', 4, 'Très bien, la première configuration prend un moment.', '2024-10-08'],
  ],
  9: [
    ['freelance_libre', 5, 'Mes factures sont prêtes en deux clics.', '2024-04-04'],
    ['atelier_bois', 5, 'Propre, clair, mes clients sont ravis.', '2024-08-29'],
  ],
  10: [['fond_du_jour', 4, 'Une petite surprise chaque matin, j\'adore.', '2024-03-08']],
  11: [['multi_profils', 4, 'Pratique pour jongler entre compte perso et compte pro.', '2024-07-17']],
  12: [
    ['liste_de_taches', 5, 'Mon équipe s\'y est mise tout de suite.', '2024-03-30'],
    ['org_max', 4, 'Clair et efficace pour la semaine.', '2024-09-02'],
  ],
  13: [['live_du_soir', 5, 'Mes débuts de live sont enfin carrés.', '2024-08-21']],
  14: [['webmestre_zen', 4, 'A trouvé une dizaine de liens cassés sur mon site.', '2024-06-06']],
  15: [
    ['couleurs_partout', 5, 'Mes dossiers n\'ont jamais été aussi jolis.', '2024-05-14'],
    ['dossier_rangé', 4, 'Joli pack, quelques icônes en plus seraient bienvenues.', '2024-09-25'],
  ],
}

export const REVIEWS: MarketplaceReview[] = Object.entries(REVIEW_SOURCES).flatMap(([item, reviews]) =>
  reviews.map(([authorName, rating, comment, createdAt], i) => ({
    id: `rev-${item}-${i + 1}`,
    itemId: `item-${item}`,
    authorName,
    rating,
    comment,
    createdAt,
  })),
)
