// The scheduled-task dialog and its inputs.
export default {
  scheduler: {
    modal: {
      planificationName: 'Schedule Name',
      planificationNamePlaceholder: 'Enter a name',
      macroLaunched: 'Launched Macro',
      selectMacro: 'Select',
      schedule: 'Schedule',
      delay: 'Delay',
      selectDate: 'Select a date',
      delayPlaceholder: 'Delay',
      repetition: 'Repetition',
      seconds: 'Seconds',
      minutes: 'Minutes',
      hours: 'Hours',
      days: 'Days',
    },
    repetition: {
      times: 'times',
      every: 'every',
      and: 'and',
      addInterval: 'Add interval',
    },
  },
}
