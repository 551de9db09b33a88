// The scheduled-task dialog and its inputs.
export default {
  scheduler: {
    modal: {
      planificationName: 'Nom de la planification',
      planificationNamePlaceholder: 'Entrez un nom',
      macroLaunched: 'Macro lancée',
      selectMacro: 'Sélectionner',
      schedule: 'Planifier',
      delay: 'Délai',
      selectDate: 'Sélectionner une date',
      delayPlaceholder: 'Délai',
      repetition: 'Répétition',
      seconds: 'Secondes',
      minutes: 'Minutes',
      hours: 'Heures',
      days: 'Jours',
    },
    repetition: {
      times: 'fois',
      every: 'toutes les',
      and: 'et',
      addInterval: 'Ajouter un intervalle',
    },
  },
}
