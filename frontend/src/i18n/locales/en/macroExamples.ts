export default {
  views: {
    macros: {
      examples: {
        title: 'Macro examples',
        description:
          'Ready-made macros to discover what Velto can do. Add one in a single click, then make it your own.',
        add: 'Add to my macros',
        adding: 'Adding…',
        added: 'Added',
        open: 'Open',
        before: 'Before you run it',
        learn: 'What you will learn',
        actionsCount: '{count} action | {count} actions',
        addedNotice: '“{name}” has been added to your macros.',
        addFailed: 'Unable to add this example.',
        items: {
          'auto-clicker': {
            name: 'Auto clicker',
            description: 'Waits 3 seconds, then clicks 10 times wherever the mouse is, 2 seconds apart.',
            before: 'Put the mouse over the button to click during the first 3 seconds.',
            learn: 'Delays, the left click and repeating an action.',
          },
          'quick-text': {
            name: 'Quick text',
            description: 'Types a ready-made reply for you, wherever the cursor is.',
            before: 'Click into a text field (message, document, form) before running it.',
            learn: 'Typing text, ready to start from a shortcut.',
            text: 'Hello,\n\nThank you for your message, I will get back to you very soon.\n\nBest regards',
          },
          'side-by-side': {
            name: 'Side-by-side windows',
            description: 'Opens the file manager and the calculator, then snaps each one to half of the screen.',
            before: 'Your desktop must snap windows with Super+Left and Super+Right, as most Linux desktops do.',
            learn: 'Launching applications, key combinations and pauses between steps.',
          },
          'gentle-wake': {
            name: 'Gentle wake-up',
            description: 'Turns the volume down, plays an alarm, then raises the sound step by step, three more times.',
            before: 'Check that your speakers are plugged in: the volume ends at 40%.',
            learn: 'Setting the volume and playing a sound.',
          },
          'click-on-text': {
            name: 'Click on a text',
            description: 'Finds the word “Accept” on screen with text recognition, clicks it, then plays a sound.',
            before: 'Show the window that holds the “Accept” button before running the macro.',
            learn: 'Clicking on text found on screen and the recognition confidence threshold.',
            searchText: 'Accept',
            language: 'eng',
          },
        },
      },
    },
  },
}
