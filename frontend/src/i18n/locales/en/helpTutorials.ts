export default {
  helpTutorials: {
    search: { placeholder: 'Search an article...' },
    categories: {
      gettingStarted: 'Getting started',
      automations: 'Create a macro',
      nodeEditor: 'Node view',
      conditionsVariables: 'Conditions & variables',
      scheduler: 'Scheduler',
      examples: 'Examples',
      videos: 'Video tutorials',
    },
    articles: {
      contents: 'In this section',
      empty: 'No article matches your search.',
    },
    diagram: { label: 'Diagram' },
    videos: {
      title: 'Video tutorials',
      description: 'Guided demos will be available soon.',
      comingSoon: 'Coming soon',
    },
    content: {
      firstSteps: {
        title: 'First steps with Velto',
        summary: 'What a macro does and how to get one in a few minutes.',
        blocks: [
          {
            text: 'Velto automates the moves you repeat every day: clicks, key presses, opening applications, waiting. A macro is simply a sequence of actions that Velto replays for you, as often as needed.',
          },
          {
            title: 'From an idea to a macro',
            steps: [
              { label: 'Spot the task', detail: 'Something you do often, always the same way.' },
              { label: 'Create the macro', detail: 'From My Macros, or by capturing your actions from the home page.' },
              { label: 'Test it', detail: 'Run it once and adjust the delays if needed.' },
              { label: 'Automate', detail: 'Give it a shortcut or schedule it.' },
            ],
          },
          {
            text: 'Start small: a macro of two or three actions is tuned in no time. You will then grow it, one action at a time.',
          },
        ],
      },
      interfaceOverview: {
        title: 'A tour of the interface',
        summary: 'Where to find your macros, their runs and the settings.',
        blocks: [
          {
            text: 'The sidebar leads to every screen: the home page, your macros, the scheduler, the marketplace and this help. Settings sit at the very bottom.',
          },
          {
            steps: [
              { label: 'Home', detail: 'Your recent files, the active schedules and the latest runs.' },
              { label: 'My Macros', detail: 'The library and the editor, as a list or as nodes.' },
              { label: 'Settings', detail: 'Theme, language, sounds, shortcuts and what closing does.' },
            ],
          },
          {
            text: 'Every card of the home page refreshes as soon as a macro ends: you see right away whether it succeeded.',
          },
        ],
      },
      createFirstMacro: {
        title: 'Create your first macro',
        summary: 'Build a macro action by action in the list editor.',
        blocks: [
          {
            text: 'In My Macros, click the create button: an empty macro opens in a new tab.',
          },
          {
            text: 'The plus button opens the action menu. Pick a family (mouse, keyboard, system…), then the action you want: it is added at the end of the list, where you set its parameters.',
          },
          {
            title: 'The steps',
            steps: [
              { label: 'New macro', detail: 'Give it a meaningful name.' },
              { label: 'Add actions', detail: 'A click, typed text, a delay…' },
              { label: 'Tune them', detail: 'Position, keys, duration: everything is edited in the list.' },
              { label: 'Save', detail: 'Auto-save keeps your work.' },
            ],
          },
        ],
      },
      macroExecution: {
        title: 'Running a macro',
        summary: 'The different ways to start a macro and to stop it.',
        blocks: [
          {
            text: "The editor's Run button starts the open macro. From the home page or the library you can also start a macro with its global shortcut, even while the application is in the background.",
          },
          {
            text: 'While it runs, the floating panel shows the current macro and lets you stop it at any time.',
          },
          {
            steps: [
              { label: 'Start' },
              { label: 'Actions one by one' },
              { label: 'Delays and repeats' },
              { label: 'End and history' },
            ],
          },
        ],
      },
      nodeEditorBasics: {
        title: 'The node editor',
        summary: 'Draw a macro as a diagram, with branches.',
        blocks: [
          {
            text: 'The node view shows the macro as a graph: each node is an action, each link tells what comes next. This is where conditions and loops make the most sense.',
          },
          {
            title: 'A branch',
            steps: [{ label: 'Start' }, { label: 'Condition', detail: 'For example: is a text visible on screen?' }],
            branches: [
              { label: 'Yes', steps: [{ label: 'Click' }, { label: 'Continue' }] },
              { label: 'No', steps: [{ label: 'Wait' }, { label: 'Try again' }] },
            ],
          },
          {
            text: 'Link nodes by dragging a link from their output handle. A node without an incoming link is never reached.',
          },
        ],
      },
      conditionsBasics: {
        title: 'Conditions',
        summary: 'Make a macro react to what happens on screen.',
        blocks: [
          {
            text: 'A condition checks something while the macro runs: an image on screen, the colour under a point, a recognised text, the value of a variable.',
          },
          {
            text: 'Depending on the result, the macro follows the True or the False output. You can chain several checks in one condition.',
          },
          {
            title: 'True or false',
            steps: [{ label: 'Previous action' }, { label: 'Check' }],
            branches: [
              { label: 'True', steps: [{ label: 'Action A' }, { label: 'Next' }] },
              { label: 'False', steps: [{ label: 'Action B' }, { label: 'End' }] },
            ],
          },
        ],
      },
      globalVariables: {
        title: 'Global variables',
        summary: 'Share a value between several macros.',
        blocks: [
          {
            text: 'A global variable is a named value that all your macros can read and change. You manage them in the settings.',
          },
          {
            text: 'Use one for a counter, an identifier to type or a state to remember from one run to the next.',
          },
          {
            title: 'Life of a variable',
            steps: [
              { label: 'Define', detail: 'Create the variable and its starting value.' },
              { label: 'Read', detail: 'Use it in a condition or in typed text.' },
              { label: 'Update', detail: 'An action changes its value for what follows.' },
            ],
          },
        ],
      },
      schedulerBasics: {
        title: 'Schedule a macro',
        summary: 'Start a macro at a given time or after a delay.',
        blocks: [
          {
            text: 'The scheduler starts your macros on its own: at a given date and time, or after a delay counted from its activation.',
          },
          {
            title: 'Create a schedule',
            steps: [
              { label: 'Pick the macro', detail: 'From your library.' },
              { label: 'Pick the moment', detail: 'A precise time or a delay.' },
              { label: 'Activate', detail: 'The next run shows up on the home page.' },
              { label: 'Let it work', detail: 'Each run joins the history.' },
            ],
          },
          {
            text: 'Schedules keep running while the application is open, even minimised to the notification area.',
          },
        ],
      },
      schedulerRepetition: {
        title: 'Repeat a schedule',
        summary: 'Run a macro again at a regular interval.',
        blocks: [
          {
            text: 'A schedule can repeat: set the interval and the number of repetitions. Once every repetition is done, the task stops by itself.',
          },
          {
            steps: [{ label: 'First run' }, { label: 'Interval' }, { label: 'Repetitions' }, { label: 'Done' }],
          },
        ],
      },
    },
  },
}
