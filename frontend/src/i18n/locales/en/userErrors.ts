export default {
  userErrors: {
    brokenLink: {
      message: 'A link in the macro is broken: it connects a step that no longer exists.',
      hint: 'Reopen the macro: Velto automatically removes this kind of orphan link.',
    },
    invalidGraph: {
      message: 'The macro is not valid and cannot run.',
      hint: 'Check that every step is connected to the Start block.',
    },
    inputBlocked: {
      message: 'Linux blocked the simulated mouse or keyboard input.',
      hint: 'Security or game anti-cheat software can block these actions, and so can an application running as administrator. Close that software or run Velto as administrator.',
    },
    noTargetMacro: {
      message: 'No macro is selected in this action.',
      hint: 'Open the "Macro" action and choose the macro to run.',
    },
    macroLoop: {
      message: 'This macro calls itself, directly or through another macro.',
      hint: 'Remove the call that creates the loop between macros.',
    },
    macroUnavailable: {
      message: 'The macro being called could not be found.',
      hint: 'It may have been deleted. Choose another macro in the action.',
    },
    missingImage: {
      message: 'No image is chosen for this action.',
      hint: 'Open the action and select or capture the image to look for.',
    },
    unsupportedAction: {
      message: 'This action is no longer supported.',
      hint: 'Delete it and recreate it with a current action.',
    },
    missingParameter: {
      message: 'A setting is missing in this action.',
      hint: 'Open the action and fill in the empty fields.',
    },
    shortcutTaken: {
      message: 'This shortcut is already in use.',
      hint: 'Pick a different key combination.',
    },
    shortcutInvalid: {
      message: 'This key combination is not valid.',
      hint: 'Use at least one Ctrl, Alt or Shift key together with another key.',
    },
    imageNotFound: {
      message: 'The image was not found on screen.',
      hint: 'Make sure it is visible, or widen the search area.',
    },
    windowNotFound: {
      message: 'The requested window could not be found.',
      hint: 'Make sure the application is open before running the macro.',
    },
    accessDenied: {
      message: 'Linux denied access.',
      hint: 'Try running Velto as administrator, or choose another location.',
    },
    timeout: {
      message: 'The operation took too long.',
      hint: "Try again, or increase the step's wait time.",
    },
    fileNotFound: {
      message: 'A file or folder could not be found.',
      hint: "Check that it hasn't been moved or deleted.",
    },
    database: {
      message: "Velto can't access its data.",
      hint: 'Restart Velto. If the problem continues, contact support.',
    },
    generic: {
      message: 'An unexpected error occurred.',
      hint: 'Try again. If the problem continues, restart Velto.',
    },
    byCategory: {
      element_not_found: {
        message: 'A required element could not be found.',
        hint: 'Check that the window, image or file involved is really there.',
      },
      timeout: {
        message: 'The operation took too long.',
        hint: 'Try again in a moment.',
      },
      permission_denied: {
        message: 'Linux refused this action.',
        hint: 'Try running Velto as administrator.',
      },
      invalid_parameters: {
        message: 'This action is not configured correctly.',
        hint: 'Open the step and complete its settings.',
      },
      system_error: {
        message: 'The system could not run this action.',
        hint: 'Try again. If the problem continues, restart Velto.',
      },
      cancelled: {
        message: 'The run was stopped.',
        hint: '',
      },
      panic: {
        message: 'Velto hit an internal problem.',
        hint: 'Restart Velto if something stops responding. Details are in the log.',
      },
      unknown: {
        message: 'An unexpected error occurred.',
        hint: 'Try again. If the problem continues, restart Velto.',
      },
    },
  },
}
