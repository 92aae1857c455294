// Every text a participant reads online, in English and Japanese. Participants take
// part from anywhere, so the experiment picks the language (a URL parameter in the
// example); English is the default. HTML where a jsPsych parameter takes HTML.

const en = {
  // The trial (ponzo's plugin).
  finishButton: "Done",
  enlarge: "Please make the browser window larger (or leave full-screen zoom) so that both pictures fit.",
  inexact: "Please set the browser's zoom to 100% (Ctrl+0, or Cmd+0 on a Mac).",
  trialPrompt: "<p>Make each bar on the right as long as the bar at its height on the left: " +
    "<kbd>↑</kbd> <kbd>↓</kbd> the marked bar, <kbd>Tab</kbd> the other bar, <kbd>Enter</kbd> done.</p>",
  // The forced-choice trial: the comparison shows one bar, answered with the window's words.
  choicePrompt: "<p>Is the bar on the right longer or shorter than the bar at its height on the left? " +
    "<kbd>↑</kbd> Longer, <kbd>↓</kbd> Shorter.</p>",

  // Before the session.
  participantPrompt: "Please type your participant ID.",
  participantButton: "Start",
  participantMissing: "The participant ID cannot be empty.",
  // The reason is the desktop program's own, in English, as it names the character at fault.
  participantRefused: (why) => `This participant ID cannot be used: ${why}. Please type another.`,
  resumed: (next, total) =>
    `<p>Welcome back. The experiment goes on where it stopped, at trial ${next} of ${total}.</p>` +
    "<p>The trials you have done are kept.</p>",
  continueButton: "Continue",
  // One session runs in one tab at a time.
  openElsewhere: "<p><b>This session is open in another tab or window.</b> Please go on there.</p>" +
    "<p>If you have closed it, this page goes on by itself in a few seconds.</p>",
  sessionStopped: "<p><b>This session was ended or continued in another tab or window</b>, so this page " +
    "has stopped. Your answers are kept. You may close this page.</p>",
  sessionDone: "<h2>This session is done</h2><p>Its answers have been saved. You may close this page.</p>",

  // The browser's storage, which keeps every finished trial until the data are saved.
  storageFailed: (why) =>
    "<p><b>This browser cannot keep your answers while the experiment runs</b> " +
    `(${why}).</p>` +
    "<p>You can go on, but please do not reload or close this page until the end: " +
    "the answers given from now on would be lost.</p>",
  storageFull: "its storage for this site is full",
  storageDisabled: "it does not allow this site to store data",

  // The example experiment.
  instructions: [
    "<h2>Welcome</h2><p>In this short experiment you compare the lengths of bars.</p>" +
    "<p>It takes about 10 minutes. Please sit at your usual distance from the screen " +
    "and keep the browser's zoom at 100%.</p>",
    "<p>On the left you will see a picture with two horizontal bars. On the right the same " +
    "two bars are drawn alone.</p><p>Make each bar on the right look <b>as long as</b> the bar at " +
    "the same height on the left: <kbd>↑</kbd> lengthens the marked bar, <kbd>↓</kbd> shortens " +
    "it, <kbd>Tab</kbd> or a click marks the other bar.</p>" +
    "<p>When both look right, press <kbd>Enter</kbd> or the button.</p>",
    "<p>First we measure your screen and how far you sit from it. You will need a card " +
    "of the size of a credit card.</p>",
  ],
  // The page that explains the trial, for a forced-choice session in place of the second above.
  choiceInstructions: "<p>On the left you will see a picture with two horizontal bars. On the right one " +
    "bar is drawn alone, at the height of one of them.</p><p>Is the bar on the right <b>longer or " +
    "shorter</b> than the bar at the same height on the left? Press <kbd>↑</kbd> for longer, " +
    "<kbd>↓</kbd> for shorter. When unsure, give your best guess.</p>",
  previousButton: "Back",
  nextButton: "Next",
  thanks: "<h2>Thank you!</h2><p>The experiment is over and your answers are saved. " +
    "You may close this page.</p>",
  savedAs: (file) => `<p>The data file is <code>${file}</code>.</p>`,
  // The end, with a host that each trial's answers are sent to.
  sending: "<p>Sending your last answers to the study's server…</p>",
  hostUnsent: (n) => `<p><b>${n === 1 ? "One trial's answers" : `The answers of ${n} trials`} could not be sent ` +
    "to the study's server yet.</b> They are kept in this browser and in the data file, and are sent " +
    "when this page is opened again in this browser.</p>",

  // jsPsych's virtual chinrest: the card and the blind spot.
  chinrest: {
    adjustment_prompt: "<p>Hold a credit card (or any card of that size) against the screen, " +
      "and drag the lower right corner of the picture until it is exactly as large as the card.</p>" +
      "<p>Without a card, a ruler will do: make the picture 85.6 mm wide.</p>",
    adjustment_button_prompt: "The picture is as large as the card",
    blindspot_prompt: "<p>Now we measure how far you sit from the screen.</p><ol style='text-align:left'>" +
      "<li>Put your left hand on the <b>space bar</b>.</li>" +
      "<li>Cover your right eye with your right hand.</li>" +
      "<li>With your left eye, look at the black square and keep looking at it.</li>" +
      "<li>The <b style='color:red'>red ball</b> moves to the left and at some point disappears. " +
      "Press the space bar the moment it does.</li></ol>" +
      "<p>Press the space bar to begin.</p>",
    blindspot_measurements_prompt: "Measurements left: ",
    viewing_distance_report: "<p>You seem to sit about <span id='distance-estimate' style='font-weight:bold'></span> " +
      "from the screen.</p><p>Is that about right?</p>",
    redo_measurement_button_label: "No, measure again",
    blindspot_done_prompt: "Yes",
  },
};

const ja = {
  finishButton: "完了",
  enlarge: "二つの図がどちらも収まるように、ブラウザのウィンドウを大きくしてください（全画面の拡大表示を使っている場合は解除してください）。",
  inexact: "ブラウザの表示倍率を 100% にしてください（Ctrl+0、Mac では Cmd+0）。",
  trialPrompt: "<p>右の各バーを、左の同じ高さのバーと同じ長さにしてください。" +
    "<kbd>↑</kbd> <kbd>↓</kbd> 印のバーを伸縮、<kbd>Tab</kbd> 印を移動、<kbd>Enter</kbd> 完了。</p>",
  choicePrompt: "<p>右のバーは、左の同じ高さのバーより長いですか、短いですか。" +
    "<kbd>↑</kbd> 長い、<kbd>↓</kbd> 短い。</p>",

  participantPrompt: "参加者IDを入力してください。",
  participantButton: "開始",
  participantMissing: "参加者IDを入力してください（空欄にはできません）。",
  participantRefused: (why) => `この参加者IDは使えません（${why}）。別のIDを入力してください。`,
  resumed: (next, total) =>
    `<p>おかえりなさい。実験は中断したところ、全 ${total} 試行のうち第 ${next} 試行から続きます。</p>` +
    "<p>終えた試行の回答は保存されています。</p>",
  continueButton: "続ける",
  openElsewhere: "<p><b>このセッションは別のタブまたはウィンドウで開かれています。</b>そちらで続けてください。</p>" +
    "<p>そちらを閉じた場合は、数秒でこのページが自動的に続きます。</p>",
  sessionStopped: "<p><b>このセッションは別のタブまたはウィンドウで終了したか、そちらで続けられています。</b>" +
    "そのため、このページは停止しました。回答は保存されています。このページを閉じてかまいません。</p>",
  sessionDone: "<h2>このセッションは終了しています</h2><p>回答は保存済みです。このページを閉じてかまいません。</p>",

  storageFailed: (why) =>
    "<p><b>このブラウザは、実験中の回答を保存しておくことができません</b>" +
    `（${why}）。</p>` +
    "<p>このまま続けられますが、最後まで終わるまでページを再読み込みしたり閉じたりしないでください。" +
    "これから先の回答が失われます。</p>",
  storageFull: "このサイト用の保存領域がいっぱいです",
  storageDisabled: "このサイトにデータの保存が許可されていません",

  instructions: [
    "<h2>ようこそ</h2><p>この短い実験では、バーの長さを比べていただきます。</p>" +
    "<p>所要時間は約10分です。画面からいつもの距離で座り、ブラウザの表示倍率は 100% のままにしてください。</p>",
    "<p>左側には、横向きのバーが二本ある図が表示されます。右側には、同じ二本のバーだけが描かれます。</p>" +
    "<p>右の各バーが、左の同じ高さのバーと<b>同じ長さ</b>に見えるように調整してください。" +
    "<kbd>↑</kbd> で印の付いたバーが長くなり、<kbd>↓</kbd> で短くなります。" +
    "<kbd>Tab</kbd> またはクリックで、もう一方のバーに印が移ります。</p>" +
    "<p>両方とも合ったら、<kbd>Enter</kbd> かボタンを押してください。</p>",
    "<p>はじめに、画面の大きさと、画面からの距離を測ります。クレジットカードと同じ大きさのカードを用意してください。</p>",
  ],
  choiceInstructions: "<p>左側には、横向きのバーが二本ある図が表示されます。右側には、そのどちらかと同じ高さに" +
    "バーが一本だけ描かれます。</p><p>右のバーは、左の同じ高さのバーより<b>長いですか、短いですか</b>。" +
    "長ければ <kbd>↑</kbd>、短ければ <kbd>↓</kbd> を押してください。迷ったときは、より近いと思うほうを選んでください。</p>",
  previousButton: "戻る",
  nextButton: "次へ",
  thanks: "<h2>ご協力ありがとうございました</h2><p>実験は終了し、回答は保存されました。このページを閉じてかまいません。</p>",
  savedAs: (file) => `<p>データファイル: <code>${file}</code></p>`,
  sending: "<p>最後の回答を実験のサーバーへ送っています…</p>",
  hostUnsent: (n) => `<p><b>${n} 試行分の回答をまだ実験のサーバーへ送れていません。</b>` +
    "回答はこのブラウザーとデータファイルに残っており、このブラウザーでこのページをもう一度開くと送られます。</p>",

  chinrest: {
    adjustment_prompt: "<p>クレジットカード（または同じ大きさのカード）を画面に当て、" +
      "画像の右下の角をドラッグして、画像をカードとちょうど同じ大きさにしてください。</p>" +
      "<p>カードがない場合は、定規で画像の幅を 85.6 mm に合わせてください。</p>",
    adjustment_button_prompt: "画像がカードと同じ大きさになりました",
    blindspot_prompt: "<p>次に、画面からの距離を測ります。</p><ol style='text-align:left'>" +
      "<li>左手を<b>スペースキー</b>に置いてください。</li>" +
      "<li>右手で右目を覆ってください。</li>" +
      "<li>左目で黒い四角を見つめ、そのまま見続けてください。</li>" +
      "<li><b style='color:red'>赤い丸</b>が左へ動き、途中で見えなくなります。見えなくなった瞬間にスペースキーを押してください。</li></ol>" +
      "<p>スペースキーを押すと始まります。</p>",
    blindspot_measurements_prompt: "残りの測定回数: ",
    viewing_distance_report: "<p>画面からの距離は約 <span id='distance-estimate' style='font-weight:bold'></span> と推定されました。</p>" +
      "<p>おおよそ合っていますか。</p>",
    redo_measurement_button_label: "いいえ、測り直します",
    blindspot_done_prompt: "はい",
  },
};

const languages = { en, ja };

/** The languages there are texts for. */
export const LANGUAGES = Object.freeze(Object.keys(languages));

/** The texts of a language ("en", "ja"); English for any other. */
export function texts(language) {
  return languages[language] ?? en;
}
