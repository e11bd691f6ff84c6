// The compiled-in knob table checked against independent copies of its
// published row list, of the full rows of the user-facing Knobs and of the
// choice names. The copies live here, apart from knobs/KnobTable.inc, so that
// a slip in either shows up as a difference.

#include "knobs/FourCC.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobIndex.h"
#include "knobs/KnobTable.h"
#include "platform/ByteStreams.h"
#include "strum/KeyboardKnobs.h"
#include "strum/StrumKnobs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace ptx;

namespace {

// Every row as knob index and code, in table order.
constexpr std::string_view kRowOrder = R"(
9 'USER', 10 'MSTR', 11 'byps', 12 'CWch', 13 'CWpr', 14 'CBkp', 15 'CBvp', 16 'CBtp', 17 'CBpr', 18 'CBbk', 19 'CBbK', 20 'CBvo',
21 'CBpn', 22 'CBcr', 23 'CBrv', 24 'AR__', 25 'ARrt', 28 'ARf_', 29 'ARfp', 30 'ARm_', 31 'ARmp', 32 'ARi_', 33 'ARip', 34 'ARiv',
35 'ASR_', 36 'ASRt', 38 'VBp0', 37 'VBpU', 39 'VBpM', 40 'VB__', 41 'VB0v', 42 'VB0u', 43 'VB0l', 44 'VB1_', 45 'VB1v', 46 'VB1u',
47 'VB1l', 48 'VBU_', 49 'VBUu', 50 'VBUl', 51 'VBM_', 52 'VBMu', 53 'VBMl', 54 'VSs_', 55 'VSsu', 56 'VSsl', 57 'VSps', 58 'VRr_',
59 'VRru', 60 'VRrl', 61 'VRpr', 62 'KBRD', 63 'KBDl', 64 'KBDr', 147 'KBr ', 66 'KBSp', 67 'KBSb', 68 'KBSm', 69 'CHRT', 70 'CHrt',
71 'CHtm', 72 'CHvl', 73 'CHmv', 74 'CHmd', 75 'CHmb', 76 'CHPs', 77 'CHPd', 78 'CHPc', 79 'AU__', 80 'AUms', 81 'AUtb', 82 'AUmp',
83 'AUau', 84 'MPcs', 85 'MPI_', 86 'MPIv', 87 'MPof', 88 'MPdy', 89 'MPdl', 90 'MPmm', 91 'PFA_', 92 'PFAu', 93 'PFAb', 94 'PFAa',
95 'PFAs', 96 'PFAq', 97 'PFAo', 98 'PFmb', 99 'PFB_', 100 'PFBp', 101 'PFB4', 102 'PFMm', 103 'PFMp', 104 'PFMl', 105 'PFMs', 106 'PFmd',
107 'PFmt', 108 'mlps', 109 'mlpd', 110 'ml1s', 111 'bslo', 418 'vcD7', 419 'vcd7', 420 'vcd5', 421 'vcd3', 112 'PFMb', 113 'PFvm', 114 'SRmt',
115 'SRsr', 116 'PFsm', 117 'PFlg', 118 'pshd', 119 'psdl', 120 'CHfw', 121 'SRbv', 122 'VBv_', 123 'VBvu', 124 'VBvl', 26 'ARp_', 27 'ARpp',
125 'AR3v', 126 'AR2v', 127 '-sim', 128 'VB2_', 129 'VB2v', 130 'VB2u', 131 'VB2l', 132 'cccs', 133 'cccr', 134 'cccv', 151 'KBrv', 65 'KBDs',
135 'KBp ', 136 'KBpl', 137 'KBpr', 138 'KBp#', 139 'KBs ', 140 'KBsl', 141 'KBsr', 142 'KBs#', 143 'KBb ', 144 'KBbl', 145 'KBbr', 146 'KBb#',
148 'KBrl', 149 'KBrr', 150 'KBr#', 152 'KB1 ', 153 'KB1l', 154 'KB1r', 155 'KB1#', 156 'KB2 ', 157 'KB2l', 158 'KB2r', 159 'KB2#', 160 'KBk ',
161 'KBkl', 162 'KBkr', 163 'KBk#', 164 'KBa ', 165 'KBal', 166 'KBar', 167 'KBa#', 168 'stst', 169 'rhsl', 170 'rhhm', 171 'hmam', 172 'lhhr',
173 'stac', 174 'lhar', 175 'lars', 176 'larS', 177 'larp', 178 'lar2', 179 'larv', 180 'bsmd', 181 'bsmD', 182 'bstr', 183 'trob', 184 'bslg',
185 'lg+ ', 186 'nwlg', 187 '1nlg', 188 'b2md', 189 'b2sm', 190 '---1', 191 'blsm', 192 'blml', 193 'blbk', 194 'tbmo', 195 'tbmf', 196 'hold',
197 'dh1n', 198 'mono', 199 'mon2', 200 'mfst', 201 'obsm', 202 'hld ', 203 'hlbk', 204 'chcr', 205 'srtm', 206 'altb', 207 'altt', 208 'alt1',
209 'alt2', 210 'altT', 211 'altM', 212 'usvc', 213 'alts', 214 'skpa', 215 'parT', 216 'skpc', 217 'skpB', 218 'skpC', 219 'skp0', 220 'skp1',
221 'skp2', 222 'skp3', 223 'skp4', 224 'skp5', 225 'skp6', 226 'skp7', 227 'skp8', 228 'skp9', 229 'skpA', 230 'skb1', 231 'sk1B', 232 'sk1C',
233 'sk10', 234 'sk11', 235 'sk12', 236 'sk13', 237 'sk14', 238 'sk15', 239 'sk16', 240 'sk17', 241 'sk18', 242 'sk19', 243 'sk1A', 244 'skb2',
245 'sk2B', 246 'sk2C', 247 'sk20', 248 'sk21', 249 'sk22', 250 'sk23', 251 'sk24', 252 'sk25', 253 'sk26', 254 'sk27', 255 'sk28', 256 'sk29',
257 'sk2A', 258 'blst', 259 'c1on', 260 'c1ky', 261 'c1tr', 262 'c2on', 263 'c2ky', 264 'c2tr', 265 't1on', 266 't1ky', 267 't1ou', 268 't1ch',
269 't1cd', 270 't1vl', 271 't1cv', 272 't2on', 273 't2ky', 274 't2ou', 275 't2ch', 276 't2cd', 277 't2vl', 278 't2cv', 279 't3on', 280 't3ky',
281 't3ou', 282 't3ch', 283 't3cd', 284 't3vl', 285 't3cv', 286 't4on', 287 't4ky', 288 't4ou', 289 't4ch', 290 't4cd', 291 't4vl', 292 't4cv',
293 't5on', 294 't5ky', 295 't5ou', 296 't5ch', 297 't5cd', 298 't5vl', 299 't5cv', 300 't6on', 301 't6ky', 302 't6ou', 303 't6ch', 304 't6cd',
305 't6vl', 306 't6cv', 307 't7on', 308 't7ky', 309 't7ou', 310 't7ch', 311 't7cd', 312 't7vl', 313 't7cv', 314 't8on', 315 't8ky', 316 't8ou',
317 't8ch', 318 't8cd', 319 't8vl', 320 't8cv', 321 't9on', 322 't9ky', 323 't9ou', 324 't9ch', 325 't9cd', 326 't9vl', 327 't9cv', 328 't0on',
329 't0ky', 330 't0ou', 331 't0ch', 332 't0cd', 333 't0vl', 334 't0cv', 335 'tAon', 336 'tAky', 337 'tAou', 338 'tAch', 339 'tAcd', 340 'tAvl',
341 'tAcv', 342 'tBon', 343 'tBky', 344 'tBou', 345 'tBch', 346 'tBcd', 347 'tBvl', 348 'tBcv', 349 'tCon', 350 'tCky', 351 'tCou', 352 'tCch',
353 'tCcd', 354 'tCvl', 355 'tCcv', 356 'tDon', 357 'tDky', 358 'tDou', 359 'tDch', 360 'tDcd', 361 'tDvl', 362 'tDcv', 363 'tEon', 364 'tEky',
365 'tEou', 366 'tEch', 367 'tEcd', 368 'tEvl', 369 'tEcv', 370 'tFon', 371 'tFky', 372 'tFou', 373 'tFch', 374 'tFcd', 375 'tFvl', 376 'tFcv',
377 'tGon', 378 'tGky', 379 'tGou', 380 'tGch', 381 'tGcd', 382 'tGvl', 383 'tGcv', 384 'tHon', 385 'tHky', 386 'tHou', 387 'tHch', 388 'tHcd',
389 'tHvl', 390 'tHcv', 391 'tIon', 392 'tIky', 393 'tIou', 394 'tIch', 395 'tIcd', 396 'tIvl', 397 'tIcv', 398 'tJon', 399 'tJky', 400 'tJou',
401 'tJch', 402 'tJcd', 403 'tJvl', 404 'tJcv', 405 'tmtr', 406 'admd', 407 'advn', 408 'voad', 409 'bsrg', 410 'bsad', 411 'rnge', 412 'vcb5',
413 'vcb2', 414 'vccr', 415 'crvl', 416 'ainl', 417 'ainr', 422 'albs', 423 'hrar', 424 'tmpo', 425 'frns', 426 'frrl', 427 'frrh', 428 'frvl',
429 'frvh', 430 'frch', 431 'frtr', 432 'frln', 433 'mdfn', 434 'mdrg', 435 'mdlh', 436 'mdrh', 437 'brfn', 438 'brrg', 439 'brlh', 440 'brrh',
441 'bror', 442 'supl', 443 'susl', 444 'susr', 445 'sush', 446 'susu', 447 'sulb', 448 'suls', 449 'sulm', 450 'sunc', 451 'sudd', 452 '2trs',
453 'Supl', 454 'Sunc', 455 'Sudd', 456 'atmd', 457 'atrg', 458 'vmrg', 459 'vmdr', 460 'vmpr', 461 'vmmx', 462 'vmov', 463 'vmfl', 464 'vmfh',
465 'vmct', 466 'vmrs', 467 'thru', 468 'altr', 469 'inch', 470 'intr', 471 'incv', 472 'ouch', 473 'outr', 474 'oucv', 475 'ddch', 476 'ddtr',
477 'ddcv', 478 'symd', 479 'sngn', 480 'bank', 481 'prog', 482 'chgl', 483 'mfch', 484 'mftr', 485 'mfcv', 486 'smch', 487 'smc1', 488 'smc2',
489 'smc3', 490 'smc4', 491 'smc5', 492 's0cv', 493 's1cv', 494 's2cv', 495 's3cv', 496 's4cv', 497 's5cv', 498 's6cv', 499 'rhc0', 500 'rhch',
501 'rhtr', 502 'rhcv', 503 'hmon', 504 'hmch', 505 'hmtr', 506 'hmcv', 507 'frcv', 508 'obcv', 509 'oscv', 510 'mech', 511 'metr', 512 'mecv',
513 'mIcv', 514 'mpch', 515 'vmfv', 516 'vmnv', 517 'roll', 518 'fruv', 519 'frob', 520 'obon', 521 'obun', 522 'obvd', 523 'obch', 524 'obtr',
525 'oblo', 526 'obhi', 527 'monb', 528 'oson', 529 'osun', 530 'osch', 531 'ostr', 532 'c*on', 533 'c1mi', 534 'c1Mi', 535 'c1mo', 536 'c1Mo',
537 'c2mi', 538 'c2Mi', 539 'c2mo', 540 'c2Mo', 541 'c3mi', 542 'c3Mi', 543 'c3mo', 544 'c3Mo', 545 'c4mi', 546 'c4Mi', 547 'c4mo', 548 'c4Mo',
549 'c5mi', 550 'c5Mi', 551 'c5mo', 552 'c5Mo', 553 'c6mi', 554 'c6Mi', 555 'c6mo', 556 'c6Mo', 557 'c7mi', 558 'c7Mi', 559 'c7mo', 560 'c7Mo',
561 'c8mi', 562 'c8Mi', 563 'c8mo', 564 'c8Mo', 565 'c9mi', 566 'c9Mi', 567 'c9mo', 568 'c9Mo', 569 'cAmi', 570 'cAMi', 571 'cAmo', 572 'cAMo',
573 'cBmi', 574 'cBMi', 575 'cBmo', 576 'cBMo', 577 'cCmi', 578 'cCMi', 579 'cCmo', 580 'cCMo', 581 'cDmi', 582 'cDMi', 583 'cDmo', 584 'cDMo',
585 'cEmi', 586 'cEMi', 587 'cEmo', 588 'cEMo', 589 'cFmi', 590 'cFMi', 591 'cFmo', 592 'cFMo', 593 'cGmi', 594 'cGMi', 595 'cGmo', 596 'cGMo',
597 'MOn ', 598 'Mpr ', 599 'Mbk ', 600 'Mvo ', 601 'Mpn ', 602 'Mcr ', 603 'Mrv ', 604 'Mft ', 605 'Mtr ', 606 'Mvl ', 607 'Mcv ', 608 'M0pr',
609 'M0bk', 610 'M0vo', 611 'M0pn', 612 'M0tr', 613 'M0vl', 614 'M0cv', 615 'M0cr', 616 'M0rv', 617 'M0ft', 618 'M1pr', 619 'M1bk', 620 'M1vo',
621 'M1pn', 622 'M1tr', 623 'M1vl', 624 'M1cv', 625 'M1cr', 626 'M1rv', 627 'M1ft', 628 'M2pr', 629 'M2bk', 630 'M2vo', 631 'M2pn', 632 'M2tr',
633 'M2vl', 634 'M2cv', 635 'M2cr', 636 'M2rv', 637 'M2ft', 638 'M3pr', 639 'M3bk', 640 'M3vo', 641 'M3pn', 642 'M3tr', 643 'M3vl', 644 'M3cv',
645 'M3cr', 646 'M3rv', 647 'M3ft', 648 'M4pr', 649 'M4bk', 650 'M4vo', 651 'M4pn', 652 'M4tr', 653 'M4vl', 654 'M4cv', 655 'M4cr', 656 'M4rv',
657 'M4ft', 658 'M5pr', 659 'M5bk', 660 'M5vo', 661 'M5pn', 662 'M5tr', 663 'M5vl', 664 'M5cv', 665 'M5cr', 666 'M5rv', 667 'M5ft', 668 'M6pr',
669 'M6bk', 670 'M6vo', 671 'M6pn', 672 'M6tr', 673 'M6vl', 674 'M6cv', 675 'M6cr', 676 'M6rv', 677 'M6ft', 678 'M7pr', 679 'M7bk', 680 'M7vo',
681 'M7pn', 682 'M7tr', 683 'M7vl', 684 'M7cv', 685 'M7cr', 686 'M7rv', 687 'M7ft', 688 'M8pr', 689 'M8bk', 690 'M8vo', 691 'M8pn', 692 'M8tr',
693 'M8vl', 694 'M8cv', 695 'M8cr', 696 'M8rv', 697 'M8ft', 698 'M9pr', 699 'M9bk', 700 'M9vo', 701 'M9pn', 702 'M9tr', 703 'M9vl', 704 'M9cv',
705 'M9cr', 706 'M9rv', 707 'M9ft', 708 'MApr', 709 'MAbk', 710 'MAvo', 711 'MApn', 712 'MAtr', 713 'MAvl', 714 'MAcv', 715 'MAcr', 716 'MArv',
717 'MAft', 718 'MBpr', 719 'MBbk', 720 'MBvo', 721 'MBpn', 722 'MBtr', 723 'MBvl', 724 'MBcv', 725 'MBcr', 726 'MBrv', 727 'MBft', 728 'MCpr',
729 'MCbk', 730 'MCvo', 731 'MCpn', 732 'MCtr', 733 'MCvl', 734 'MCcv', 735 'MCcr', 736 'MCrv', 737 'MCft', 738 'MDpr', 739 'MDbk', 740 'MDvo',
741 'MDpn', 742 'MDtr', 743 'MDvl', 744 'MDcv', 745 'MDcr', 746 'MDrv', 747 'MDft', 748 'MEpr', 749 'MEbk', 750 'MEvo', 751 'MEpn', 752 'MEtr',
753 'MEvl', 754 'MEcv', 755 'MEcr', 756 'MErv', 757 'MEft', 758 'MFpr', 759 'MFbk', 760 'MFvo', 761 'MFpn', 762 'MFtr', 763 'MFvl', 764 'MFcv',
765 'MFcr', 766 'MFrv', 767 'MFft', 768 'dbon', 769 'db0 ', 770 'db1 ', 771 'db2 ', 772 'db3 ', 773 'db4 ', 774 'db5 ', 775 'db6 ', 776 'db7 ',
777 'db8 ', 778 'db9 ', 779 'dbA ', 780 'dbB ', 781 'dbC ', 782 'dbD ', 783 'dbE ', 784 'dbF ', 785 'dbc0', 786 'dbc1', 787 'dbc2', 788 'dbc3',
789 'dbc4', 790 'dbc5', 791 'dbc6', 792 'dbc7', 793 'dbc8', 794 'dbc9', 795 'dbcA', 796 'dbcB', 797 'dbcC', 798 'dbcD', 799 'dbcE', 800 'dbcF',
801 'dbv0', 802 'dbv1', 803 'dbv2', 804 'dbv3', 805 'dbv4', 806 'dbv5', 807 'dbv6', 808 'dbv7', 809 'dbv8', 810 'dbv9', 811 'dbvA', 812 'dbvB',
813 'dbvC', 814 'dbvD', 815 'dbvE', 816 'dbvF', 817 'dbt0', 818 'dbt1', 819 'dbt2', 820 'dbt3', 821 'dbt4', 822 'dbt5', 823 'dbt6', 824 'dbt7',
825 'dbt8', 826 'dbt9', 827 'dbtA', 828 'dbtB', 829 'dbtC', 830 'dbtD', 831 'dbtE', 832 'dbtF', 833 'dbu0', 834 'dbu1', 835 'dbu2', 836 'dbu3',
837 'dbu4', 838 'dbu5', 839 'dbu6', 840 'dbu7', 841 'dbu8', 842 'dbu9', 843 'dbuA', 844 'dbuB', 845 'dbuC', 846 'dbuD', 847 'dbuE', 848 'dbuF',
849 'acln', 850 'ac1 ', 851 'ac2 ', 852 'ac3 ', 853 'ac4 ', 854 'ac5 ', 855 'ac6 ', 856 'chmi', 857 'shvc', 858 'root', 859 'rotO', 860 'type',
861 'typO', 862 'rulh', 863 'rull', 864 'rulg', 865 'ruad', 866 'ruav', 867 'vcln', 868 'vc0 ', 869 'vc1 ', 870 'vc2 ', 871 'vc3 ', 872 'vc4 ',
873 'vc5 ', 874 'vc0o', 875 'vc1o', 876 'vc2o', 877 'vc3o', 878 'vc4o', 879 'vc5o', 880 'vc0i', 881 'vc1i', 882 'vc2i', 883 'vc3i', 884 'vc4i',
885 'vc5i', 886 'vc0t', 887 'vc1t', 888 'vc2t', 889 'vc3t', 890 'vc4t', 891 'vc5t', 892 'vc0b', 893 'vc1b', 894 'vc2b', 895 'vc3b', 896 'vc4b',
897 'vc5b', 898 'shpv', 899 'pv0c', 900 'pv1c', 901 'pv2c', 902 'pv3c', 903 'pv4c', 904 'pv5c', 905 'pv6c', 906 'pv0 ', 907 'pv1 ', 908 'pv2 ',
909 'pv3 ', 910 'pv4 ', 911 'pv5 ', 912 'pv6 ', 913 'pv0m', 914 'pv1m', 915 'pv2m', 916 'pv3m', 917 'pv4m', 918 'pv5m', 919 'pv6m', 920 'pv0b',
921 'pv1b', 922 'pv2b', 923 'pv3b', 924 'pv4b', 925 'pv5b', 926 'pv6b', 927 'shch', 928 'chln', 929 'ch0 ', 930 'ch1 ', 931 'ch2 ', 932 'ch3 ',
933 'ch4 ', 934 'ch5 ', 935 'ch0v', 936 'ch1v', 937 'ch2v', 938 'ch3v', 939 'ch4v', 940 'ch5v', 941 'ch0h', 942 'ch1h', 943 'ch2h', 944 'ch3h',
945 'ch4h', 946 'ch5h', 947 'ch0n', 948 'ch1n', 949 'ch2n', 950 'ch3n', 951 'ch4n', 952 'ch5n', 953 'bsnt', 954 'bsts', 955 'rtnt', 956 'bs1 ',
957 'bs2 ', 958 'chty', 959 'chst', 960 'chup', 961 'voic', 962 'brng', 963 'bslw', 964 'vice', 965 'stri', 966 'held'.
)";

// Index | Code | Kind | Min | Max | Default | Requires | Switch | Storage | Panel | Short name
constexpr std::string_view kUserFacingRows = R"(
| 9 | 'USER' | preset name | 0 | 0 | 0 | - | - | 1 | 1 | "User Presets" |
| 10 | 'MSTR' | preset name | 0 | 0 | 0 | - | - | 1 | 1 |  |
| 11 | 'byps' | number | 0 | 1 | 0 | - | - | 0 | 0 |  |
| 12 | 'CWch' | number | 0 | 16 | 0 | - | - | 1 | 128 | "MIDI Channel" |
| 13 | 'CWpr' | number | 1 | 128 | 0 | - | - | 1 | 128 |  |
| 14 | 'CBkp' | number | -127 | 127 | 0 | - | - | 1 | 0 | "Transpose" |
| 15 | 'CBvp' | number | -127 | 127 | 0 | - | - | 1 | 0 | "Velocity +" |
| 16 | 'CBtp' | number | -999 | 999 | 0 | - | - | 1 | 0 | "Time shift" |
| 17 | 'CBpr' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 18 | 'CBbk' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 19 | 'CBbK' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 20 | 'CBvo' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 21 | 'CBpn' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 22 | 'CBcr' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 23 | 'CBrv' | number | -1 | 127 | -1 | - | - | 1 | 0 |  |
| 24 | 'AR__' | number | 0 | 1 | 1 | - | 0x80 | 1 | 1 | "Normal Strum speed on/off" |
| 25 | 'ARrt' | number | 0 | 150 | 20 | 0x80 | - | 1 | 1 | "Normal Strum speed" |
| 28 | 'ARf_' | number | 0 | 1 | 0 | 0x80 | 0x40 | 1 | 0 | "Fast rhythm strokes strum speed on/off" |
| 29 | 'ARfp' | number | 0 | 100 | 100 | 0xC0 | - | 1 | 0 | "Fast rhythm strokes strum speed" |
| 30 | 'ARm_' | number | 0 | 1 | 1 | 0x80 | 0x40 | 1 | 0 | "Muted Strum speed on/off" |
| 31 | 'ARmp' | number | 0 | 100 | 50 | 0xC0 | - | 1 | 0 | "Muted Strum speed" |
| 32 | 'ARi_' | number | 0 | 1 | 0 | 0x80 | 0x40 | 1 | 0 | "Velocity function on/off" |
| 33 | 'ARip' | number | 0 | 100 | 70 | 0xC0 | - | 1 | 0 | "Velocity function" |
| 34 | 'ARiv' | number | 1 | 127 | 80 | 0xC0 | - | 1 | 0 | "Input velocity level" |
| 35 | 'ASR_' | number | 0 | 1 | 1 | 0x80 | 0x40 | 1 | 0 | "Slow Strum speed on/off" |
| 36 | 'ASRt' | number | 50 | 500 | 150 | 0xC0 | - | 1 | 0 | "Slow Strum speed" |
| 38 | 'VBp0' | number | -127 | 127 | 0 | - | - | 1 | 1 | "Add velocity" |
| 37 | 'VBpU' | number | -127 | 127 | 0 | - | - | 1 | 0 | "Add velocity" |
| 39 | 'VBpM' | number | -127 | 127 | 0 | - | - | 1 | 0 | "Add velocity" |
| 40 | 'VB__' | number | 0 | 1 | 1 | - | 0x80 | 1 | 1 | "Normal Strum voice balance on/off" |
| 41 | 'VB0v' | number | 1 | 127 | 90 | 0x80 | - | 1 | 0 | "Base velo point" |
| 42 | 'VB0u' | number | -40 | 40 | -10 | 0x80 | - | 1 | 1 | "Strum voice balance" |
| 43 | 'VB0l' | number | -80 | 80 | -30 | 0x80 | - | 1 | 1 | "Strum voice balance" |
| 44 | 'VB1_' | number | 0 | 1 | 0 | 0x80 | 0x40 | 1 | 0 | "Additional velo balance on/off" |
| 45 | 'VB1v' | number | 1 | 127 | 127 | 0xC0 | - | 1 | 0 | "Additional velo point" |
| 46 | 'VB1u' | number | -200 | 200 | 100 | 0xC0 | - | 1 | 0 | "Additional velo balance" |
| 47 | 'VB1l' | number | -200 | 200 | 100 | 0xC0 | - | 1 | 0 | "Additional velo balance" |
| 48 | 'VBU_' | number | 0 | 1 | 1 | 0x80 | 0x40 | 1 | 0 | "Up strum voice balance on/off" |
| 49 | 'VBUu' | number | -200 | 200 | 100 | 0xC0 | - | 1 | 0 | "Up strum voice balance" |
| 50 | 'VBUl' | number | -200 | 200 | 100 | 0xC0 | - | 1 | 0 | "Up strum voice balance" |
| 51 | 'VBM_' | number | 0 | 1 | 1 | 0x80 | 0x40 | 1 | 0 | "Muted Strum voice balance on/off" |
| 52 | 'VBMu' | number | -200 | 200 | 0 | 0xC0 | - | 1 | 0 | "Muted Strum voice balance" |
| 53 | 'VBMl' | number | -200 | 200 | 0 | 0xC0 | - | 1 | 0 | "Muted Strum voice balance" |
| 54 | 'VSs_' | number | 0 | 1 | 0 | - | 0x80 | 1 | 0 | "Slow Strum voice balance on/off" |
| 55 | 'VSsu' | number | -40 | 40 | 0 | 0x80 | - | 1 | 0 | "Slow Strum voice balance" |
| 56 | 'VSsl' | number | -80 | 80 | 0 | 0x80 | - | 1 | 0 | "Slow Strum voice balance" |
| 57 | 'VSps' | number | -127 | 127 | 0 | - | - | 1 | 0 | "Add velocity" |
| 58 | 'VRr_' | number | 0 | 1 | 0 | - | 0x80 | 1 | 0 | "Strings voice balance on/off" |
| 59 | 'VRru' | number | -40 | 40 | 0 | 0x80 | - | 1 | 0 | "Strings voice balance" |
| 60 | 'VRrl' | number | -80 | 80 | 0 | 0x80 | - | 1 | 0 | "Strings voice balance" |
| 61 | 'VRpr' | number | -127 | 127 | 0 | - | - | 1 | 0 | "Add velocity" |
| 62 | 'KBRD' | preset name | 0 | 0 | 0 | - | - | 1 | 0 | "Presets for MIDI keyboard" |
| 63 | 'KBDl' | number | 0 | 127 | 36 | - | - | 2 | 256 | "The lowest note" |
| 64 | 'KBDr' | number | 0 | 127 | 96 | - | - | 2 | 256 | "The highest note" |
| 147 | 'KBr ' | number | 0 | 1 | 1 | - | - | 2 | 0 | "Strings zone on/off" |
| 66 | 'KBSp' | choice | 1 | 3 | 1 | - | - | 2 | 0 | "Up strum position" |
| 67 | 'KBSb' | choice | 1 | 3 | 3 | - | - | 2 | 0 | "Black keys in 'string' zone" |
| 68 | 'KBSm' | choice | 1 | 4 | 1 | - | - | 2 | 0 | "Black keys in strum zone" |
| 69 | 'CHRT' | preset name | 0 | 0 | 0 | - | - | 1 | 1 | "User Presets for Chord Chart" |
| 70 | 'CHrt' | number | 0 | 300 | 100 | - | - | 2 | 1 | "Arpeggio time" |
| 71 | 'CHtm' | number | 0 | 10 | 5 | - | - | 2 | 1 | "Sustain time" |
| 72 | 'CHvl' | number | 1 | 127 | 100 | - | - | 2 | 1 | "Velocity" |
| 73 | 'CHmv' | number | 1 | 127 | 100 | - | - | 2 | 1 | "Chord notes velocity" |
| 74 | 'CHmd' | number | 0 | 5 | 0 | - | - | 2 | 1 | "Chord notes duration" |
| 75 | 'CHmb' | number | 0 | 1 | 0 | - | - | 2 | 1 | "Chord notes balanced velocity on/off" |
| 76 | 'CHPs' | number | 0 | 200 | 20 | - | - | 2 | 0 | "Push Chord change time" |
| 77 | 'CHPd' | number | 0 | 200 | 95 | - | - | 2 | 0 | "Push Chord change time window" |
| 78 | 'CHPc' | number | -1 | 127 | 80 | - | - | 2 | 0 | "Push Chord change by controller #" |
| 79 | 'AU__' | number | 0 | 1 | 1 | - | 0x80 | 4 | 1 |  |
| 80 | 'AUms' | number | 0 | 1 | 1 | 0x80 | - | 4 | 1 |  |
| 81 | 'AUtb' | number | 0 | 1 | 1 | 0x80 | - | 4 | 1 |  |
| 82 | 'AUmp' | number | 0 | 1 | 1 | 0x80 | - | 4 | 1 |  |
| 83 | 'AUau' | number | 0 | 1 | 1 | 0x80 | - | 4 | 1 |  |
| 84 | 'MPcs' | choice | 0 | 7 | 0 | - | - | 1 | 0 | "Chord source select" |
| 85 | 'MPI_' | number | 0 | 1 | 0 | - | 0x80 | 1 | 0 | "Slow Strum active on/off" |
| 86 | 'MPIv' | number | 0 | 127 | 20 | 0x80 | - | 1 | 0 | "Channel aftertouch start value" |
| 87 | 'MPof' | number | 0 | 10 | 5 | - | - | 1 | 0 | "Sustain time" |
| 88 | 'MPdy' | number | 0 | 100 | 10 | - | - | 1 | 0 | "Right hand delay" |
| 89 | 'MPdl' | number | 0 | 100 | 20 | - | - | 1 | 0 | "Multiple strokes time window control" |
| 90 | 'MPmm' | choice | 0 | 3 | 1 | - | - | 1 | 0 | "Right Hand articulation mode" |
| 91 | 'PFA_' | number | 0 | 1 | 0 | - | 0x80 | 1 | 0 | "Auto strumming mode on/off" |
| 92 | 'PFAu' | number | 0 | 1 | 1 | 0x80 | - | 1 | 0 | "Upper layer on/off" |
| 93 | 'PFAb' | number | 0 | 1 | 1 | 0x80 | - | 1 | 0 | "Bass layer on/off" |
| 94 | 'PFAa' | number | 0 | 1 | 1 | 0x80 | - | 1 | 0 | "Alternative sustain on/off" |
| 95 | 'PFAs' | number | 0 | 2000 | 700 | 0x80 | - | 1 | 0 | "Slow rhythm speed" |
| 96 | 'PFAq' | number | 0 | 999 | 100 | 0x80 | - | 1 | 0 | "Fast rhythm speed" |
| 97 | 'PFAo' | number | 0 | 16 | 2 | 0x80 | - | 1 | 0 | "Bass voices reset" |
| 98 | 'PFmb' | number | 0 | 1 | 0 | - | - | 1 | 0 | "Mono Bass strings mode on/off" |
| 99 | 'PFB_' | number | 0 | 1 | 0 | - | 0x80 | 1 | 0 | "Bass correct on/off" |
| 100 | 'PFBp' | number | 0 | 1 | 1 | 0x80 | - | 1 | 0 | "Add root to Top Strum" |
| 101 | 'PFB4' | number | 0 | 1 | 1 | 0x80 | - | 1 | 0 | "4th string as Bass voice" |
| 102 | 'PFMm' | number | 1 | 6 | 3 | - | - | 1 | 0 | "# of voices" |
| 103 | 'PFMp' | number | 1 | 6 | 4 | - | - | 1 | 0 | "# of voices" |
| 104 | 'PFMl' | number | 1 | 6 | 6 | - | - | 1 | 0 | "# of voices" |
| 105 | 'PFMs' | number | 1 | 6 | 6 | - | - | 1 | 1 | "# of voices in Normal Strum" |
| 106 | 'PFmd' | choice | 0 | 1 | 0 | - | - | 1 | 0 | "Articulation mode for rhythm track" |
| 107 | 'PFmt' | number | 0 | 999 | 0 | - | - | 1 | 1 | "Muted Strum length" |
| 108 | 'mlps' | number | 1 | 127 | 64 | - | - | 1 | 256 | "Chord position note" |
| 109 | 'mlpd' | number | 0 | 127 | 7 | - | - | 1 | 0 | "Position range" |
| 110 | 'ml1s' | number | 1 | 127 | 64 | - | - | 1 | 256 | "Upper voice lowest note" |
| 111 | 'bslo' | number | 0 | 127 | 40 | - | - | 1 | 256 | "Bass voice lowest note" |
| 418 | 'vcD7' | number | 0 | 1 | 0 | - | - | 1 | 0 | "Close VII degree on/off" |
| 419 | 'vcd7' | number | 0 | 1 | 0 | - | - | 1 | 0 | "Double VII degree on/off" |
| 420 | 'vcd5' | number | 0 | 1 | 0 | - | - | 1 | 0 | "Double V degree on/off" |
| 421 | 'vcd3' | number | 0 | 1 | 0 | - | - | 1 | 0 | "Double III degree on/off" |
| 26 | 'ARp_' | number | 0 | 1 | 0 | - | 0x80 | 8 | 0 | "Top Strum speed on/off" |
| 27 | 'ARpp' | number | 0 | 100 | 50 | 0x80 | - | 8 | 0 | "Top Strum speed" |
)";

// Index | Code | Values | Names in value order
constexpr std::string_view kChoiceLists = R"(
| 66 | 'KBSp' | 1..3 | "Left", "Right", "Off" |
| 67 | 'KBSb' | 1..3 | "3-voice", "Grace", "expt 1st" |
| 68 | 'KBSm' | 1..4 | "Normal", "3-voice", "Bass Layer", "Grace" |
| 84 | 'MPcs' | 0..7 | "Chart", "Kbd AsIs", "Kbd Jazz", "Kbd Add", "Kbd Easy", "Kbd 1Note", "Kbd OL", "Kbd OU" |
| 90 | 'MPmm' | 0..3 | "Normal", "Sustain", "Muted/Sust" (the fourth value has no name) |
| 106 | 'PFmd' | 0..1 | "Normal", "Sustain" |
| 113 | 'PFvm' | 1..4 | "Off", "Bend", "Gliss", "Filter" |
| 138 | 'KBp#' | 1..3 | "BW", "B", "W" |
| 142 | 'KBs#' | 1..3 | "BW", "B", "W" |
| 146 | 'KBb#' | 1..3 | "BW", "B", "W" |
| 150 | 'KBr#' | 1..3 | "BW", "B", "W" |
| 155 | 'KB1#' | 1..3 | "BW", "B", "W" |
| 159 | 'KB2#' | 1..3 | "BW", "B", "W" |
| 163 | 'KBk#' | 1..3 | "BW", "B", "W" |
| 167 | 'KBa#' | 1..3 | "BW", "B", "W" |
| 406 | 'admd' | 1..3 | "Four", "Five", "Six" |
| 412 | 'vcb5' | 1..2 | "fl5", "sh11" |
| 433 | 'mdfn' | 1..4 | "Fret", "Bend", "Modul", "Off" |
| 437 | 'brfn' | 1..3 | "Fret", "Bend", "Off" |
| 456 | 'atmd' | 0..2 | "Off", "Atch", "Bend" |
| 478 | 'symd' | 1..3 | "Sequencer", "Combi", "Program" |
)";

// One entry of kRowOrder: a row's index and its four-character code, blanks included.
struct IndexCode {
    int index;
    std::string code;
};

// Scans kRowOrder from digit to digit: each number runs up to the next quote, and the code is the
// four characters after that quote. For "38 'VBp0'" the number is 38, the code VBp0, and the scan
// resumes after the closing quote. The trailing period has no digit after it, which ends the loop.
std::vector<IndexCode> parseRowOrder()
{
    std::vector<IndexCode> rows; // entries read "<index> '<code>'"
    const std::string_view text = kRowOrder;
    std::size_t at = 0;
    // Only the start of an index is searched for here; digits inside codes are stepped over by the
    // jump below, never reached by this search.
    while ((at = text.find_first_of("0123456789", at)) != std::string_view::npos) {
        const std::size_t quote = text.find('\'', at);
        // stoi reads the digits between at and the quote; the code is copied by length, so a
        // trailing blank as in 'KBr ' stays part of it.
        rows.push_back({std::stoi(std::string(text.substr(at, quote - at))), std::string(text.substr(quote + 1, 4))});
        // The code starts at quote + 1 and its closing quote sits at quote + 5, so quote + 6 lands
        // past it and digits inside codes such as 'VB0v' or '---1' are never taken for an index.
        at = quote + 6;
    }
    return rows;
}

// Strips blanks from both ends; a cell of only blanks, as in an empty Short name column, becomes
// the empty string.
std::string trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? "" : std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The cells of every "| a | b | ... |" line, trimmed.
std::vector<std::vector<std::string>> parseTable(std::string_view text)
{
    std::vector<std::vector<std::string>> table;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may have no newline; min with the size keeps end inside the text, and
        // start then moves one past the size, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> cells;
        // Each cell lies between one bar and the next. The loop stops once a bar is the line's
        // last character, so the closing bar adds no empty cell; for "| 66 | 'KBSp' | 1..3 | names
        // |" it yields four cells.
        for (std::size_t bar = line.find('|'); bar != std::string_view::npos && bar + 1 < line.size();) {
            const std::size_t next = line.find('|', bar + 1);
            cells.push_back(trim(line.substr(bar + 1, next - bar - 1)));
            bar = next;
        }
        // Lines without bars, such as the blank first and last lines of the raw strings, give no
        // cells and are skipped.
        if (!cells.empty())
            table.push_back(cells);
    }
    return table;
}

// Collects the text between each pair of double quotes, in order. Commas, blanks and any note
// outside quotes are skipped, so the remark after the names of 'MPmm' adds nothing to its list.
std::vector<std::string> quotedNames(const std::string& text)
{
    std::vector<std::string> names;
    for (std::size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
        const std::size_t close = text.find('"', open + 1);
        names.push_back(text.substr(open + 1, close - open - 1));
        // The search for the next opening quote starts just past the closing one, so each quoted
        // name is taken once.
        open = close + 1;
    }
    return names;
}

// Every code cell in the tables is quoted at both ends, so dropping the first and last character
// leaves the four-character code.
std::string unquoteCode(const std::string& cell)
{
    return cell.substr(1, cell.size() - 2); // 'KBr ' -> KBr (with its blank)
}

// Finds a row by its index with a linear search, since table order is not index order (38 comes
// before 37). An index missing from the table throws, which the test framework reports as a
// failure of the test.
const KnobInfo& tableRow(int index)
{
    for (const KnobInfo& row : knobTableRows()) {
        if (row.index == index)
            return row;
    }
    throw std::out_of_range("no row " + std::to_string(index));
}

// Short names are kept in a list parallel to the rows, so the row's position, not its index,
// selects the name. An index with no row gives an empty view.
std::string_view tableShortName(int index)
{
    const auto rows = knobTableRows();
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (rows[n].index == index)
            return knobTableShortNames()[n];
    }
    return {};
}

} // namespace

// fourCC packs the first character into the high byte; fourCCText turns a code back into its four
// characters, trailing blank included.
TEST(FourCC, FirstCharacterIsTheMostSignificantByte)
{
    // Checked at compile time, so fourCC must be usable in constant expressions.
    static_assert(fourCC("CWch") == 0x43576368);
    EXPECT_EQ(fourCCText(fourCC("KBr ")), "KBr ");
    EXPECT_EQ(fourCCText(0x43576368), "CWch");

    ByteArrayStream file; // files hold codes as little-endian int32
    file.writeInt32(std::int32_t(fourCC("USER")));
    // Little-endian puts the low byte first, so the four characters come out in reverse order.
    EXPECT_EQ(std::string(file.bytes().begin(), file.bytes().end()), "RESU");
}

// Compares the table row by row with kRowOrder, so both a missing row and a row moved out of place
// show up with its position.
TEST(KnobTable, HasEveryRowInOrderWithItsCode)
{
    const std::vector<IndexCode> expected = parseRowOrder();
    // Checking the parsed count first catches a slip in the parser or in the copy before any row
    // is compared.
    ASSERT_EQ(expected.size(), 958u);
    const auto rows = knobTableRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(rows[n].index, expected[n].index) << "row " << n;
        // Codes are compared as text so that a failure shows the four characters rather than a
        // number.
        EXPECT_EQ(fourCCText(rows[n].code), expected[n].code) << "row " << n;
    }
}

// Each insert reports false for a value already present, so the failure names the duplicate index
// or code.
TEST(KnobTable, IndexesAndCodesAreUnique)
{
    std::set<int> indexes;
    std::set<std::uint32_t> codes;
    for (const KnobInfo& row : knobTableRows()) {
        EXPECT_TRUE(indexes.insert(row.index).second) << row.index;
        EXPECT_TRUE(codes.insert(row.code).second) << fourCCText(row.code);
    }
    // The sets are ordered, so begin and rbegin give the lowest and highest index: 9 and 966.
    EXPECT_EQ(*indexes.begin(), 9);
    EXPECT_EQ(*indexes.rbegin(), 966);
}

// Checks every published user-facing row field by field against the compiled-in row found by its
// index, wherever that row sits in table order.
TEST(KnobTable, UserFacingRowsAreAsPublished)
{
    // Maps the Kind column's words to KnobKind values; at throws for any other word, which fails
    // the test.
    const std::map<std::string, KnobKind> kinds = {
        {"number", KnobKind::Number}, {"choice", KnobKind::Choice}, {"preset name", KnobKind::PresetName}};
    const auto table = parseTable(kUserFacingRows);
    // 107 published rows, each with 11 columns; a wrong count stops the test before rows are
    // compared.
    ASSERT_EQ(table.size(), 107u);
    // The Requires and Switch cells hold hex bytes or '-' for none; stoi with base 16 accepts the
    // 0x prefix, and '-' stands for 0.
    const auto byte = [](const std::string& cell) { return cell == "-" ? 0 : std::stoi(cell, nullptr, 16); };
    for (const auto& cells : table) {
        ASSERT_EQ(cells.size(), 11u);
        // The index cell selects the row, so each published line is tied to one row regardless of
        // the line order in the copy.
        const KnobInfo& row = tableRow(std::stoi(cells[0]));
        // Labels every failure below with the row's quoted code.
        SCOPED_TRACE(cells[1]);
        EXPECT_EQ(fourCCText(row.code), unquoteCode(cells[1]));
        EXPECT_EQ(row.kind, kinds.at(cells[2]));
        EXPECT_EQ(row.min, std::stoi(cells[3]));
        EXPECT_EQ(row.max, std::stoi(cells[4]));
        EXPECT_EQ(row.defaultValue, std::stoi(cells[5]));
        EXPECT_EQ(requiredBits(row), byte(cells[6]));
        EXPECT_EQ(switchBits(row), byte(cells[7]));
        EXPECT_EQ(row.storage, std::stoi(cells[8]));
        EXPECT_EQ(row.panel, std::stoi(cells[9]));
        // An empty Short name cell leaves the short name unchecked; otherwise the cell's one
        // quoted name must match the name at the row's position.
        if (!cells[10].empty()) {
            EXPECT_EQ(tableShortName(row.index), quotedNames(cells[10]).at(0));
        }
    }
}

TEST(KnobTable, RowsAfterTheUserFacingOnesAreDefaultsOnlyOrNeverStored)
{
    // The first 105 rows in table order are the published user-facing rows other than 26 and 27,
    // which appear further down after 124 and so are counted here too. The remaining 958 - 105 =
    // 853 rows must all be defaults only or never stored.
    const auto rows = knobTableRows().subspan(105);
    ASSERT_EQ(rows.size(), 853u);
    int defaultsOnly = 0;
    int neverStored = 0;
    for (const KnobInfo& row : rows) {
        // Each comparison adds 1 when it holds; 742 + 111 = 853 means every row from position 105
        // on falls into one of the two counts.
        defaultsOnly += row.storage == kStoreDefaultsOnly;
        neverStored += row.storage == 0;
    }
    EXPECT_EQ(defaultsOnly, 742);
    EXPECT_EQ(neverStored, 111);
}

// 'CWpr' is the one row whose table default (0) lies below its minimum (1);
// the catalogue, and so every knob set, holds it clamped.
TEST(KnobTable, DefaultsLieWithinTheirRanges)
{
    // The catalogue is built from the raw rows, and the loop reads each default back through it to
    // see what every knob set will start from.
    const KnobCatalog catalog(knobTableRows(), knobTableShortNames());
    for (const KnobInfo& row : knobTableRows()) {
        SCOPED_TRACE(fourCCText(row.code));
        const KnobInfo& held = catalog.info(row.index);
        EXPECT_LE(held.min, held.defaultValue);
        EXPECT_LE(held.defaultValue, held.max);
        // Every other row must keep its table default unchanged.
        if (row.index != 13) {
            EXPECT_EQ(held.defaultValue, row.defaultValue);
        }
    }
    // The raw table still holds 0 for row 13; only the catalogue's copy is clamped to 1.
    EXPECT_EQ(tableRow(13).defaultValue, 0);
    EXPECT_EQ(catalog.info(13).defaultValue, 1);
}

// Every choice row must be published, with its range and one name per value, and no other kind of
// row may carry choice names.
TEST(KnobTable, ChoiceNamesAreAsPublishedOnePerValue)
{
    const auto table = parseTable(kChoiceLists);
    // 21 published lists; a wrong count stops the test before any list is compared.
    ASSERT_EQ(table.size(), 21u);
    std::set<int> listed;
    for (const auto& cells : table) {
        const KnobInfo& row = tableRow(std::stoi(cells[0]));
        SCOPED_TRACE(cells[1]);
        listed.insert(row.index);
        EXPECT_EQ(fourCCText(row.code), unquoteCode(cells[1]));
        EXPECT_EQ(row.kind, KnobKind::Choice);
        // The range is compared as text against the Values cell, for 'KBSp' "1..3".
        EXPECT_EQ(std::to_string(row.min) + ".." + std::to_string(row.max), cells[2]);
        const std::vector<std::string> expected = quotedNames(cells[3]);
        // The names come from the row itself, in value order, and are copied into strings to
        // compare with the published list.
        const std::vector<std::string_view> names = choiceNames(row);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
        // The number of values in the range: for 'MPcs' 7 - 0 + 1 = 8, matching its eight names.
        const int values = row.max - row.min + 1;
        if (row.index == 90) { // 'MPmm': the fourth value has no name
            EXPECT_EQ(int(names.size()), values - 1);
            // Value 3 of 'MPmm' lies within its range 0..3 but has no name, so choiceName gives
            // the empty string.
            EXPECT_EQ(choiceName(row, 3), "");
        } else {
            EXPECT_EQ(int(names.size()), values);
        }
        // choiceName is looked up by value, not position: the lowest value gives the first name,
        // also where the range starts at 1.
        EXPECT_EQ(choiceName(row, row.min), expected.front());
        // A value past the top of the range also gives the empty string.
        EXPECT_EQ(choiceName(row, row.max + 1), "");
    }
    // Going over the whole table, not just the lists, catches a choice row that was left out of
    // the published lists.
    for (const KnobInfo& row : knobTableRows()) {
        EXPECT_EQ(row.kind == KnobKind::Choice, listed.count(row.index) == 1) << row.index;
        // Only choice rows carry a names list, and no row in the table has an item source.
        EXPECT_EQ(row.choiceNames != nullptr, row.kind == KnobKind::Choice) << row.index;
        EXPECT_EQ(row.itemSource, nullptr);
    }
}

// The named indices against the table's text, read here line by line
// rather than through the table's own macro.
TEST(KnobTable, NamedIndicesAreTheRowsOfTheirCodes)
{
    // Reads the table source from the tree named by PTX_SOURCE_DIR. If the file cannot be opened,
    // no line matches and the count check below fails.
    std::ifstream in(std::string(PTX_SOURCE_DIR) + "/knobs/KnobTable.inc");
    std::map<std::string, int> indexOf;
    // Matches lines starting with PTX_KNOB( and captures the index and the four characters inside
    // the quotes after it, blanks included.
    const std::regex row(R"re(^PTX_KNOB\(\s*(\d+),\s*"(.{4})")re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // A code seen twice keeps the index of its last line.
        if (std::regex_search(line, m, row))
            indexOf[m[2]] = std::stoi(m[1]);
    }
    // More than 500 parsed rows shows the file was found and read; otherwise every lookup below
    // would throw.
    ASSERT_GT(indexOf.size(), 500u);
    struct Named {
        int index;
        const char* code;
    };
    // Each named index, and each knobIndex lookup by code, must equal the index written next to
    // that code in the file; at throws for a code the file lacks.
    for (const Named& n : {Named{knob::kOutputChannel, "CWch"}, Named{knob::kChordSource, "MPcs"},
                           Named{knob::kZoneP, "KBp "}, Named{knob::kStringZoneLow, "KBrl"},
                           Named{knob::kBassStringChannel, "smc5"}, Named{knob::kSplitWideBass, "albs"},
                           Named{knobIndex("c*on"), "c*on"}, Named{knobIndex("db0 "), "db0 "}})
        EXPECT_EQ(n.index, indexOf.at(n.code)) << n.code;
    // Checked at compile time, so knobIndex must be usable in constant expressions; 9 and 12 are
    // the indexes kRowOrder gives these codes.
    static_assert(knobIndex("USER") == 9 && knobIndex("CWch") == 12, "the first rows");
}
