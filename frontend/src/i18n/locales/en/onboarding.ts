export default {
  onboarding: {
    discover: 'Discover',
    next: 'Next',
    previous: 'Back',
    skip: 'Skip',
    finish: "Let's go!",
    targetMissing: "Nothing to see here for now, let's move on!",
    stepCounter: 'Step {current} of {total}',
    steps: {
      welcome: {
        title: 'What if Velto did the work for you?',
        body: "It clicks, types and chains your repetitive tasks. Follow the guide: two minutes, and you're in control.",
      },
      navMacros: {
        title: 'Your macros',
        body: 'This is where everything is made. Click Macros.',
      },
      createMacro: {
        title: 'Create your first macro',
        body: 'One click is all it takes. Go for it!',
      },
      addAction: {
        title: 'Add an action',
        body: 'Click the plus: this is where your actions pile up.',
      },
      radialMouse: {
        title: 'Pick Mouse',
        body: 'A star-shaped menu opens: click Mouse.',
      },
      radialClick: {
        title: 'Then a click',
        body: 'Click Click: your macro can now click!',
      },
      runMacro: {
        title: 'Run it!',
        body: 'Click Run: your macro clicks for real.',
      },
      captureActions: {
        title: "Don't feel like typing it all?",
        body: 'Click here and do your moves: Velto records them for you.',
      },
      captureModal: {
        title: 'With or without the mouse?',
        body: "Choose whether mouse movements are recorded, then start the capture. We'll keep that for later!",
      },
      editorViews: {
        title: 'List or graph?',
        body: 'Switch to the graph view: the playground for conditions and loops.',
      },
      macroShortcut: {
        title: 'One shortcut, and boom',
        body: 'Click here to give this macro a shortcut.',
      },
      shortcutModal: {
        title: "Press, and it's set",
        body: 'Type your combination, then save: the macro will run even while Velto is in the background.',
      },
      navHelp: {
        title: 'Need a hand?',
        body: 'Step-by-step tutorials, one click away. Click Help.',
      },
      done: {
        title: "You're all set!",
        body: 'Replay this tour anytime from Settings.',
      },
    },
  },
}
